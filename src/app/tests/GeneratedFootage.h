// Small camera files for the window and program tests, written by the footage generator.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "footage/FootageGenerator.h"
#include "footage/RawDng.h"

// The file the generator writes from the configuration into the folder: the first stream file of a
// clip (or a photo); an empty path, with a test failure, when nothing was written.
inline QString generatedFrom(const QString& folder, bool video, const vel_testing::FootageConfig& config,
                             std::string* offsetText = nullptr) {
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    const bool made = video ? generator.MakeVideo(folder.toStdString(), &result, &error)
                            : generator.MakePhoto(folder.toStdString(), &result, &error);
    EXPECT_TRUE(made) << error;
    if (offsetText) *offsetText = result.offsetText;
    return result.files.empty() ? QString() : QString::fromStdString(result.files[0]);
}

// A half-second clip (or a photo).
inline QString generated(const QString& folder, bool video,
                         vel_testing::PictureLayout layout = vel_testing::PictureLayout::kSideBySide,
                         std::string* offsetText = nullptr, int width = 320,
                         vel_testing::NameStyle names = vel_testing::NameStyle::kCamera) {
    vel_testing::FootageConfig config;
    config.width = width;
    config.height = width / 2;
    config.layout = layout;
    config.duration = 0.5;
    config.fps = 10;
    config.audio = false;
    config.names = names;
    return generatedFrom(folder, video, config, offsetText);
}

// The raw DNG photo the generator writes from the configuration into the folder, beside its photo;
// an empty path, with a test failure, when nothing was written.
inline QString generatedRawPhoto(const QString& folder, const vel_testing::FootageConfig& config) {
    vel_testing::RawDngResult dng;
    std::string error;
    EXPECT_TRUE(
        vel_testing::MakeRawDngPhoto(vel_testing::FootageGenerator(config), folder.toStdString(), {}, &dng, &error))
        << error;
    return QString::fromStdString(dng.dng);
}
