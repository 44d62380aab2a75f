/*
 * Makes the tests' media on first demand and keeps it under one temporary root for the life of the
 * process. FootageFiles looks a name up in its cache and otherwise has MakeNamed choose the maker:
 * the footage generator for camera files, the ffmpeg command for plain videos, or QImage for the
 * flat picture. A maker that fails records a test failure but does not stop the caller.
 */
#include "ProjectFootage.h"

#include <QDir>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "RunProcess.h"
#include "extra_info/serializer/metadata_keys.h"

namespace vel_testing {

namespace {

namespace key = extra_info::metadata_key;

// Created on first use; QTemporaryDir removes the folder with its contents when the process ends
// normally.
QTemporaryDir& Root() {
    static QTemporaryDir root;
    return root;
}

std::vector<std::string> Make(const FootageConfig& config, const QString& folder, bool photo) {
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    const bool made = photo ? generator.MakePhoto(folder.toStdString(), &result, &error)
                            : generator.MakeVideo(folder.toStdString(), &result, &error);
    EXPECT_TRUE(made) << error;
    // An empty list marks failure, which Footage turns into an empty string.
    return made ? result.files : std::vector<std::string>{};
}

std::vector<std::string> Ffmpeg(const QString& path, const QStringList& extra) {
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y"};
    for (const QString& arg : extra) argv.push_back(arg.toStdString());
    // The pixel format must stand after the inputs in extra and before the path, as ffmpeg applies
    // options to the next file named.
    argv.insert(argv.end(), {"-pix_fmt", "yuv420p", path.toStdString()});
    const vel_testing::ProcessResult ffmpeg = vel_testing::RunProcess(argv);
    EXPECT_EQ(ffmpeg.exitCode, 0) << ffmpeg.describe();
    return {path.toStdString()};
}

FootageConfig Camera(const std::string& camera) {
    FootageConfig config;
    config.camera = camera;
    config.width = 768;
    config.height = 384;
    config.fps = 30;
    config.duration = 1.0;
    config.jpegQuality = 90;
    return config;
}

}  // namespace

FootageConfig FootageConfigOf(const QString& name) {
    if (name == "video") return Camera("Velmora 4K");
    if (name == "pair") {
        FootageConfig config = Camera("Velmora 4K");
        config.layout = vel_testing::PictureLayout::kPerLens;
        return config;
    }
    if (name == "mute") return TinyClip("Velmora 4K", 30);
    if (name == "bullet") {
        FootageConfig config = TinyClip("Velmora ARC", 30);
        // Longer than TinyClip's 0.2 s, so that a trim range of 100 to 400 ms fits into the clip.
        config.duration = 0.5;
        config.extraMetadata[key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
        return config;
    }
    if (name == "photo") {
        FootageConfig config = Camera("Velmora Arc2");
        config.names = vel_testing::NameStyle::kPlain;
        return config;
    }
    // The names made by ffmpeg or QImage have no generator configuration and end here too.
    ADD_FAILURE() << "no generated footage named " << name.toStdString();
    return FootageConfig();
}

namespace {

std::vector<std::string> MakeNamed(const QString& name, const QString& folder) {
    if (name == "video" || name == "pair" || name == "mute" || name == "bullet") {
        return Make(FootageConfigOf(name), folder, false);
    }
    if (name == "photo") return Make(FootageConfigOf(name), folder, true);
    if (name == "long") {
        return Ffmpeg(folder + "/long.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x32:rate=10", "-t", "12.5"});
    }
    if (name == "ntsc") {
        return Ffmpeg(folder + "/ntsc.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x32:rate=30000/1001", "-t", "3"});
    }
    if (name == "dated") {
        return Ffmpeg(folder + "/dated.mp4", {"-f", "lavfi", "-i", "testsrc=size=128x64:rate=30", "-t", "1",
                                              "-metadata", "creation_time=2025-03-04T05:06:07.000000Z"});
    }
    if (name == "flatphoto") {
        QImage image(320, 240, QImage::Format_RGB888);
        image.fill(QColor(200, 120, 40));
        const QString path = folder + "/flat.png";
        EXPECT_TRUE(image.save(path));
        return {path.toStdString()};
    }
    ADD_FAILURE() << "no footage named " << name.toStdString();
    return {};
}

}  // namespace

QString TempFolder(const QString& label) {
    const QString folder = Root().path() + "/" + label;
    // mkpath also succeeds for an existing folder, so a label can be used repeatedly and keeps
    // naming the same folder.
    QDir().mkpath(folder);
    return folder;
}

std::vector<std::string> FootageFiles(const QString& name) {
    static QMap<QString, std::vector<std::string>> files;
    // A failed attempt by the generator is cached as well, so its empty list comes back without
    // another try. The files are shared by later callers in the process and must not be altered.
    if (!files.contains(name)) files.insert(name, MakeNamed(name, TempFolder(name)));
    return files.value(name);
}

QString Footage(const QString& name) {
    const std::vector<std::string> files = FootageFiles(name);
    return files.empty() ? QString() : QString::fromStdString(files.front());
}

FootageConfig TinyClip(const std::string& camera, int fps) {
    FootageConfig config;
    config.camera = camera;
    config.width = 64;
    config.height = 32;
    config.fps = fps;
    config.duration = 0.2;
    config.audio = false;
    config.jpegQuality = 85;
    return config;
}

// Uncached, unlike FootageFiles: each call runs the generator, and a repeated label writes into
// the same folder.
std::vector<std::string> MakeClip(const FootageConfig& config, const QString& label) {
    return Make(config, TempFolder(label), false);
}

}  // namespace vel_testing
