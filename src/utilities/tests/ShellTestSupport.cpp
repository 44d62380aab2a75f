/*
 * Supplies tests with log capture, output of outside programs, small camera configurations, lens
 * offsets and generated footage. Making the footage is shared work: the process that gets a file
 * lock first builds it beside the test program and lists it in an index, and later processes just
 * read that index. Within a process the resulting map is loaded once and kept. Logs and scratch
 * folders carry the process id instead, so tests running side by side don't mix.
 */
#include "ShellTestSupport.h"

#include "RunProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QFile>
#include <mutex>
#include <iostream>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "calibration/OffsetConversion.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/CameraTable.h"
#include "llog/llog.h"

namespace vel_testing {

namespace {

std::string logPath() {
    return QDir::tempPath().toStdString() + "/studio_shell_tests_" + std::to_string(getpid()) + ".log";
}

// A missing file reads as empty text, so its size counts as 0.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The sink is opened once per process, by the first capture. Each capture then notes how long the
// log already is, so what earlier tests wrote is left out. Opening has to come before measuring.
LogCapture::LogCapture() : path_(logPath()) {
    static bool opened = llog::LogSink::Instance().OpenFile(path_);
    (void)opened;
    start_ = readAll(path_).size();
}

// Reads the file anew on each call, so lines logged between two calls show up in the second. The
// log may only grow while a capture exists, as substr() throws if the start lies past the end.
std::vector<std::string> LogCapture::lines() const {
    std::istringstream text(readAll(path_).substr(start_));
    std::vector<std::string> out;
    for (std::string line; std::getline(text, line);) out.push_back(line);
    return out;
}

int LogCapture::count(const std::string& level, const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines()) {
        // The level must stand between spaces, so it matches as a word of its own and not as part
        // of a longer one.
        if (line.find(" " + level + " ") != std::string::npos && line.find(text) != std::string::npos) ++n;
    }
    return n;
}

// Error output is merged into the result. An empty string means that the program failed or that it
// printed nothing; callers who must tell these apart use RunProcess.
std::string run(const std::vector<std::string>& argv) {
    vel_testing::ProcessOptions options;
    options.errorsIntoOutput = true;
    const vel_testing::ProcessResult result = vel_testing::RunProcess(argv, options);
    return result.ok() ? result.out : std::string();
}

std::string probe(const std::string& file, const std::string& entry) {
    // Container entries begin with "format=" and need no stream. Other entries are limited to the
    // first video stream, so that a second stream doesn't add a value of its own.
    const bool format = entry.rfind("format=", 0) == 0;
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    if (!format) argv.insert(argv.end(), {"-select_streams", "v:0"});
    // Drops section wrappers and key names, leaving bare values; the trailing line ends are
    // trimmed below.
    argv.insert(argv.end(), {"-show_entries", entry, "-of", "default=noprint_wrappers=1:nokey=1", file});
    const vel_testing::ProcessResult result = vel_testing::RunProcess(argv);
    std::cerr << result.err;
    std::string out = result.ok() ? result.out : std::string();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

vel_testing::FootageConfig smallConfig(const std::string& camera, int width, int height) {
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.width = width;
    config.height = height;
    // At 30 frames a second, half a second makes 15 frames, enough for a clip that is quick to
    // encode.
    config.fps = 30;
    config.duration = 0.5;
    config.audio = false;
    config.jpegQuality = 85;
    return config;
}

// Failure is recorded without ending the test, so a caller that indexes the returned list relies
// on generation having worked.
std::vector<std::string> makeVideo(const vel_testing::FootageConfig& config, const std::string& folder) {
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    EXPECT_TRUE(generator.MakeVideo(folder, &result, &error)) << error;
    return result.files;
}

std::vector<std::string> makePhoto(const vel_testing::FootageConfig& config, const std::string& folder) {
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    EXPECT_TRUE(generator.MakePhoto(folder, &result, &error)) << error;
    return result.files;
}

// An existing folder is fine for mkpath, so the same name gives the same folder with its files.
// Tests use this to put more files beside generated ones.
std::string scratch(const std::string& name) {
    const QString folder =
        QDir::tempPath() + "/studio_shell_tests_" + QString::number(getpid()) + "/" + QString::fromStdString(name);
    QDir().mkpath(folder);
    return folder.toStdString();
}

namespace {

namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;

QString q(const std::string& path) { return QString::fromStdString(path); }

// Packs four 32-bit words into 16 bytes in the machine's byte order: source width and height, then
// target width and height.
MetadataValue cropInfo(uint32_t srcWidth, uint32_t srcHeight, uint32_t dstWidth, uint32_t dstHeight) {
    const uint32_t words[4] = {srcWidth, srcHeight, dstWidth, dstHeight};
    return MetadataValue(words, sizeof words);
}

std::map<std::string, std::string> makeFootage(const std::string& dir_) {
    std::map<std::string, std::string> files_;
    auto video = [&](const vel_testing::FootageConfig& config, const std::string& sub) {
        return makeVideo(config, dir_ + "/" + sub);
    };
    auto photo = [&](const vel_testing::FootageConfig& config, const std::string& sub) {
        return makePhoto(config, dir_ + "/" + sub);
    };
    auto config = [](const std::string& camera, int w, int h) {
        vel_testing::FootageConfig c = smallConfig(camera, w, h);
        c.duration = 0.2;
        return c;
    };

    files_["4k"] = video(config("Velmora 4K", 640, 320), "4k")[0];

    vel_testing::FootageConfig pair = config("Velmora ARC", 5760, 2880);
    pair.layout = vel_testing::PictureLayout::kPerLens;
    // Two frames at 30 a second, which keeps these large per-lens clips short.
    pair.duration = 1.0 / 15;
    const auto pairFiles = video(pair, "pair");
    files_["pair00"] = pairFiles[0];
    files_["pair10"] = pairFiles[1];
    const auto loneFiles = video(pair, "lone");
    // Leaves the second lens's file without its partner, for tests of an incomplete pair.
    QFile::remove(q(loneFiles[0]));
    files_["lone10"] = loneFiles[1];

    vel_testing::FootageConfig bullet = config("Velmora ARC", 640, 320);
    bullet.extraMetadata[key::kSubMediaType] = MetadataValue(int32_t(1));
    files_["bullet"] = video(bullet, "bullet")[0];

    vel_testing::FootageConfig kite = config("Velmora KITE", 640, 320);
    kite.extraMetadata[key::kKiteStatusMode] = MetadataValue(int32_t(1));
    files_["kite"] = video(kite, "kite")[0];
    // Builds on the same configuration, so this clip has the status mode as well as the 3D offset.
    kite.extraMetadata[key::kOriginalOffset3d] = MetadataValue(kiteOffset3d());
    files_["kite3d"] = video(kite, "kite3d")[0];

    struct Crop {
        const char* name;
        uint32_t src, dst;
        // Null means that the clip carries no firmware version at all, which is done by omitting
        // the key below.
        const char* firmware;
    };
    // The crop from 1520 to 1440 appears with a newer, an older and no firmware version, so those
    // three clips differ in nothing else.
    const Crop crops[] = {{"arc2_1504_old", 1520, 1504, "v1.9.0"}, {"arc2_1440_new", 1520, 1440, "v1.13.1"},
                          {"arc2_1440_old", 1520, 1440, "v1.9.0"}, {"arc2_1440_none", 1520, 1440, nullptr},
                          {"arc2_2880_none", 3040, 2880, nullptr}, {"arc2_other_new", 3840, 3840, "v1.13.1"}};
    for (const Crop& crop : crops) {
        vel_testing::FootageConfig arc2 = config("Velmora Arc2", 640, 320);
        arc2.extraMetadata[key::kWindowCropInfo] = cropInfo(crop.src, crop.src, crop.dst, crop.dst);
        if (crop.firmware) {
            arc2.firmware = crop.firmware;
        } else {
            arc2.omitMetadata.push_back(key::kFwVersion);
        }
        files_[crop.name] = video(arc2, crop.name)[0];
    }
    vel_testing::FootageConfig fast = config("Velmora Arc2", 640, 320);
    fast.fps = 100;
    fast.duration = 0.1;
    fast.extraMetadata[key::kWindowCropInfo] = cropInfo(3040, 3040, 2880, 2880);
    files_["arc2_100fps"] = video(fast, "arc2_100fps")[0];
    vel_testing::FootageConfig fastNoCrop = fast;
    // Removes the crop, the one extra entry added above, and leaves the frame rate as it was.
    fastNoCrop.extraMetadata.clear();
    files_["arc2_100fps_nocrop"] = video(fastNoCrop, "arc2_100fps_nocrop")[0];

    vel_testing::FootageConfig arcx = config("Velmora Arc2", 640, 320);
    arcx.names = vel_testing::NameStyle::kPlain;
    // Without a camera type in the metadata, the Exif model is what still names the camera. The
    // next photo reuses this setup with an unfamiliar model.
    arcx.omitMetadata.push_back(key::kCameraType);
    arcx.exifModel = "Velmora ARC X";
    files_["photo_arcx"] = photo(arcx, "photo_arcx")[0];
    arcx.exifModel = "Someone Else";
    files_["photo_unknown"] = photo(arcx, "photo_unknown")[0];
    const std::pair<const char*, const char*> stills[] = {{"photo_arc", "Velmora ARC"},
                                                          {"photo_arc2", "Velmora Arc2"},
                                                          {"photo_mica_s", "Velmora Mica S"},
                                                          {"photo_kite", "Velmora KITE"}};
    for (const auto& still : stills) {
        vel_testing::FootageConfig c = config(still.second, 640, 320);
        c.names = vel_testing::NameStyle::kPlain;
        files_[still.first] = photo(c, still.first)[0];
    }

    for (int type : {17, 27, 29, 24}) {
        vel_testing::FootageConfig shell = config("Velmora Arc2", 640, 320);
        shell.names = vel_testing::NameStyle::kPlain;
        // Lens 17 is the waterproof case of the ARC, the others the Arc2's cases.
        shell.extraMetadata[key::kOffset] =
            MetadataValue(offsetWithLensType(type == 17 ? "Velmora ARC" : "Velmora Arc2", 640, 320, type));
        files_["shell" + std::to_string(type)] = photo(shell, "shell" + std::to_string(type))[0];
    }

    files_["text"] = dir_ + "/notes.txt";
    QFile text(q(files_["text"]));
    text.open(QIODevice::WriteOnly);
    text.write("not media");
    return files_;
}

}  // namespace

// Declared ahead because generatedFootage() uses it before its definition at the end.
std::map<std::string, std::string> sharedFootage();

const std::map<std::string, std::string>& generatedFootage() {
    // Concurrent first calls wait for a single load, and the returned reference stays valid until
    // the process ends.
    static std::once_flag once;
    static std::map<std::string, std::string> files;
    std::call_once(once, [] { files = sharedFootage(); });
    return files;
}

std::string converted(const std::string& offset, int code) {
    if (code < 0) return offset;
    std::string out;
    vel::convertOffset(offset, out, unsigned(code));
    return out;
}

std::string offsetOf(const std::string& camera, int width, int height) {
    return vel_testing::SampleOffset(vel_testing::CameraByName(camera), width, height).ToText();
}

std::string offsetWithLensType(const std::string& camera, int width, int height, int lensType) {
    vel_testing::LensOffset offset = vel_testing::SampleOffset(vel_testing::CameraByName(camera), width, height);
    // Replaces the low byte and keeps the higher bits: 0x1234 with lens type 31 becomes 0x121F.
    // The type must lie within 0 to 255, or it would spill into the bits that are kept.
    offset.lensCode = (offset.lensCode & ~0xFF) | lensType;
    return offset.ToText();
}

std::string kiteOffset3d() { return offsetWithLensType("Velmora KITE", 640, 320, 31); }

// Every test runs in a process of its own: the files are made once per build of the test
// program, beside it, by whichever process comes first; the others wait on the lock.
std::map<std::string, std::string> sharedFootage() {
    // Needs a running QCoreApplication. The program's modification time goes into the folder name,
    // so a rebuilt program gets fresh footage.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString folder =
        program.absolutePath() + "/shell_footage_" + QString::number(program.lastModified().toSecsSinceEpoch());
    QDir().mkpath(folder);
    const int lock = open((folder + ".lock").toLocal8Bit().constData(), O_CREAT | O_RDWR, 0644);
    // Blocks until the lock is free. The system releases it when its holder exits, so a crashed
    // process doesn't leave the others waiting.
    flock(lock, LOCK_EX);
    std::map<std::string, std::string> files;
    const std::string index = (folder + "/index.txt").toStdString();
    std::ifstream in(index);
    // Each line is a name without spaces, a space, then the path up to the line end, so paths may
    // contain spaces.
    for (std::string name, path; in >> name >> std::ws && std::getline(in, path);) files[name] = path;
    // The index appears only after everything has been made, so an interrupted run leaves none and
    // the next process generates the footage again.
    if (files.empty()) {
        // Files of earlier builds of the program go.
        const QString current = QFileInfo(folder).fileName();
        for (const QFileInfo& old : QDir(program.absolutePath()).entryInfoList({"shell_footage_*"}, QDir::AllEntries)) {
            // The current lock file is spared as well: if it were deleted, a later process would
            // create and lock a new one and no longer wait for this one.
            if (old.fileName() != current && old.fileName() != current + ".lock") {
                if (old.isDir())
                    QDir(old.absoluteFilePath()).removeRecursively();
                else
                    QFile::remove(old.absoluteFilePath());
            }
        }
        files = makeFootage(folder.toStdString());
        std::ofstream out(index + ".part");
        for (const auto& file : files) out << file.first << " " << file.second << "\n";
        // Closing flushes the list before the rename puts it in place under its final name, so a
        // partly written index is never read.
        out.close();
        std::rename((index + ".part").c_str(), index.c_str());
    }
    flock(lock, LOCK_UN);
    close(lock);
    return files;
}

}  // namespace vel_testing
