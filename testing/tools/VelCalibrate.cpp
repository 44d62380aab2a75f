// Runs the studio's lens calibration on one frame of a camera file (video or photo, merged or one
// file per lens, or a raw DNG) and prints the offset it found with the seam similarity before and
// after. A calibration that fails prints its reason and exits 2; bad input exits 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include "ToolOutput.h"
#include "calibration/LensOffset.h"
#include "utilities/metadata_cache.h"
#include "utilities/offset_utils.h"
#include "utilities/path_resolver.h"

namespace {

struct Options {
    std::vector<std::string> inputs;
    int64_t timeMs = 0;
    std::string offset;  // replaces the file's own offset as the one in force
};

const char kUsage[] =
    "usage: vel_calibrate INPUT... [--time MS] [--offset TEXT]\n"
    "Runs the studio's lens calibration on one frame of a camera file (lens 0 first when one file per lens) and\n"
    "prints the offset found with the seam similarity before and after.\n";

int Fail(const std::string& message) {
    std::fprintf(vel_testing::g_err, "vel_calibrate: %s\n", message.c_str());
    std::fflush(vel_testing::g_err);
    return 1;
}

std::string ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--time") {
            if (!hasValue) return "--time needs milliseconds";
            char* end = nullptr;
            o->timeMs = std::strtoll(argv[++i], &end, 10);
            if (*end != '\0' || o->timeMs < 0) return std::string("bad --time: ") + argv[i];
        } else if (arg == "--offset") {
            if (!hasValue) return "--offset needs an offset text";
            o->offset = argv[++i];
            if (o->offset.empty()) return "--offset needs an offset text";
        } else if (!arg.empty() && arg[0] == '-') {
            return "unknown option " + arg;
        } else {
            o->inputs.push_back(arg);
        }
    }
    if (o->inputs.empty()) return "no input file";
    if (o->inputs.size() > 2) return "at most two inputs (lens 0 first)";
    return std::string();
}

// The lenses whose raw layout the calibration converts back: ARC, Mica S and Arc2.
bool RawCalibrated(const std::string& offset) {
    vel::LensOffset lenses;
    lenses.setOffset(offset);
    int type = 0;
    lenses.getLensType(type, 0);
    return type == 13 || type == 16 || type == 19;
}

std::string Number(float v) {
    if (!std::isfinite(v)) return "nan";
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", double(v));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (vel_testing::AsksForHelp(argc, argv)) return vel_testing::PrintUsage(kUsage);
    QCoreApplication app(argc, argv);
    vel_testing::QuietProductLog();
    Options o;
    const std::string error = ParseOptions(argc, argv, &o);
    if (!error.empty()) return Fail(error);
    for (const std::string& input : o.inputs) {
        if (!QFileInfo(QString::fromStdString(input)).isFile()) return Fail("no such file: " + input);
    }
    const QString path = QString::fromStdString(o.inputs[0]);
    if (o.inputs.size() == 2) {
        // The studio opens a per-lens recording by its first file and finds the second itself.
        const std::vector<QString> files = studio::util::PathResolver::resolveInputFileNames(path);
        if (files.size() != 2 || QFileInfo(files[1]).canonicalFilePath() !=
                                     QFileInfo(QString::fromStdString(o.inputs[1])).canonicalFilePath()) {
            return Fail(o.inputs[1] + " is not the second lens's file of " + o.inputs[0]);
        }
    }
    // A file without a picture is bad input, whatever offset is given for it.
    for (const std::string& input : o.inputs) {
        const studio::MediaMetadata meta =
            studio::MetadataCache::instance()->resolveMetadata(QString::fromStdString(input));
        if (meta.width <= 0 || meta.height <= 0) return Fail("no picture in " + input);
    }
    const studio::MediaMetadata meta = studio::MetadataCache::instance()->resolveMetadata(path);
    if (meta.isVideo && meta.durationMs > 0 && o.timeMs >= meta.durationMs) {
        return Fail("--time " + std::to_string(o.timeMs) + " is past the end of " + o.inputs[0] + " (" +
                    std::to_string(meta.durationMs) + " ms)");
    }
    std::string inForce = o.offset;
    if (inForce.empty()) inForce = meta.offset;
    if (inForce.empty()) return Fail("no lens offset in " + o.inputs[0] + " (give one with --offset)");

    const bool raw = studio::util::PathResolver::isDngFile(path);
    if (raw && !RawCalibrated(inForce)) {
        // The calibration keeps no result for other cameras' raw photos.
        const std::string camera = meta.cameraName.empty() ? "this camera" : "the " + meta.cameraName;
        std::fprintf(vel_testing::g_err,
                     "vel_calibrate: calibration failed: raw photos of %s cannot be calibrated (those of the Velmora "
                     "ARC, Velmora Mica S and Velmora Arc2 can)\n",
                     camera.c_str());
        std::fflush(vel_testing::g_err);
        return 2;
    }
    studio::OffsetHelper helper(inForce);
    const bool prepared = raw ? helper.prepareDng(path) : helper.prepareSnapshot(double(o.timeMs), path);
    std::string result;
    if (!prepared || !helper.run(result)) {
        std::fprintf(vel_testing::g_err, "vel_calibrate: calibration failed: %s\n", helper.failure().c_str());
        std::fflush(vel_testing::g_err);
        return 2;
    }
    std::fprintf(vel_testing::g_out, "offset=%s similarity_before=%s similarity_after=%s\n", result.c_str(),
                 Number(helper.similarityBefore()).c_str(), Number(helper.similarityAfter()).c_str());
    std::fflush(vel_testing::g_out);
    return 0;
}
