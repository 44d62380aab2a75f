/*
 * Turns a clip name into a media file for the model tests and hands back its path. Camera clips
 * and photos come from the footage generator, which writes metadata that the config can add to,
 * while plain clips are an ffmpeg test pattern. Paths are kept in a map for the life of the
 * process, so a name asked for again costs no second encoding.
 */
#include "ModelsFootage.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "RunProcess.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/CameraTable.h"
#include "footage/FootageGenerator.h"

namespace vel_testing {

namespace {

namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;

FootageConfig small(const std::string& camera) {
    FootageConfig config;
    config.camera = camera;
    config.width = 640;
    config.height = 320;
    config.fps = 30;
    config.duration = 0.2;
    config.audio = false;
    config.jpegQuality = 85;
    return config;
}

// A failed generation marks the running test as failed and yields an empty path, because the
// result is then not relied on to hold a first file.
QString make(const FootageConfig& config, const QString& folder, bool photo) {
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    const bool made = photo ? generator.MakePhoto(folder.toStdString(), &result, &error)
                            : generator.MakeVideo(folder.toStdString(), &result, &error);
    EXPECT_TRUE(made) << error;
    return made ? QString::fromStdString(result.files[0]) : QString();
}

// A test pattern without camera metadata, at 10 fps unless said.
QString plainVideo(const QString& path, const QString& size, const QString& seconds, const QString& rate = "10") {
    const vel_testing::ProcessResult ffmpeg = vel_testing::RunProcess(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", ("testsrc=size=" + size + ":rate=" + rate).toStdString(),
         "-t", seconds.toStdString(), "-pix_fmt", "yuv420p", path.toStdString()});
    EXPECT_EQ(ffmpeg.exitCode, 0) << ffmpeg.describe();
    return path;
}

// Names are compared from the top, and one that matches nothing, "photo" included, ends as an Arc2
// photo.
QString makeFile(const QString& name, const QString& folder) {
    if (name == "bullet") {
        FootageConfig bullet = small("Velmora ARC");
        bullet.extraMetadata[key::kSubMediaType] = MetadataValue(int32_t(1));
        return make(bullet, folder, false);
    }
    if (name == "gyro") return make(small("Velmora 4K"), folder, false);
    if (name == "long") return plainVideo(folder + "/long.mp4", "64x32", "10.5");
    if (name == "thirty") return plainVideo(folder + "/thirty.mp4", "64x32", "10.5", "30");
    if (name == "plain") return plainVideo(folder + "/plain.mp4", "320x160", "0.5");
    FootageConfig photo = small("Velmora Arc2");
    photo.names = vel_testing::NameStyle::kPlain;
    if (name.startsWith("shell")) {
        // Lens 17 is the waterproof case of the ARC, the others the Arc2's cases.
        const int lens = name.mid(5).toInt();
        vel_testing::LensOffset offset =
            vel_testing::SampleOffset(vel_testing::CameraByName(lens == 17 ? "Velmora ARC" : "Velmora Arc2"), 640, 320);
        // The low byte alone is replaced and the higher bits of the sample's code stay: "shell27"
        // puts 27, which is 0x1B, there.
        offset.lensCode = (offset.lensCode & ~0xFF) | lens;
        photo.extraMetadata[key::kOffset] = MetadataValue(offset.ToText());
    }
    return make(photo, folder, true);
}

}  // namespace

QString footage(const QString& name) {
    // Both live until the process exits, when the folder goes with its clips. Tests share these
    // files, so one that changes or removes a clip has to work on a copy.
    static QTemporaryDir root;
    static QMap<QString, QString> files;
    if (!files.contains(name)) {
        const QString folder = root.path() + "/" + name;
        QDir().mkpath(folder);
        files.insert(name, makeFile(name, folder));
    }
    return files.value(name);
}

}  // namespace vel_testing
