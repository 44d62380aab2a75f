// Small camera files for the window and program tests, written by the footage generator.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "footage/FootageGenerator.h"

// The first stream file of a recording (or a photo) made as configured; empty, with a test
// failure, when nothing was written.
inline QString generated(const vel::testing::FootageConfig& config, const QString& folder, bool video,
                         std::string* offsetText = nullptr) {
    vel::testing::FootageGenerator generator(config);
    vel::testing::FootageResult result;
    std::string error;
    const bool made = video ? generator.MakeVideo(folder.toStdString(), &result, &error)
                            : generator.MakePhoto(folder.toStdString(), &result, &error);
    EXPECT_TRUE(made) << error;
    if (offsetText) *offsetText = result.offsetText;
    return result.files.empty() ? QString() : QString::fromStdString(result.files[0]);
}

// The first stream file of a half-second clip (or a photo).
inline QString generated(const QString& folder, bool video,
                         vel::testing::PictureLayout layout = vel::testing::PictureLayout::kSideBySide,
                         std::string* offsetText = nullptr, int width = 320) {
    vel::testing::FootageConfig config;
    config.width = width;
    config.height = width / 2;
    config.layout = layout;
    config.duration = 0.5;
    config.fps = 10;
    config.audio = false;
    return generated(config, folder, video, offsetText);
}
