// Writes synthetic camera files into a folder, for tests by hand and the first run of the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "footage/FootageGenerator.h"
#include "footage/RawDng.h"
#include "llog/llog.h"

namespace {

// Goes to stderr even for --help, which keeps stdout for the file names and offsets.
void Usage() {
    std::fprintf(stderr,
                 "usage: vel_make_footage --out FOLDER [--photo | --dng] [--camera NAME] [--size WxH]\n"
                 "         [--layout merged|lenses] [--codec h264|hevc] [--fps N] [--duration SECONDS]\n"
                 "         [--trailer 2|3] [--names camera|plain] [--no-audio]\n"
                 "Writes a clip (or a photo) of the built-in scene; default: \"Velmora 4K\", 3840x1920,\n"
                 "H.264, 30 fps, 5 seconds, one side-by-side .velv file with a version-3 trailer.\n"
                 "--dng writes the camera's photo and beside it a raw DNG of the same moment (lenses\n"
                 "stacked, RGGB, with the camera trailer); it needs the merged layout.\n");
}

// Takes a whole decimal number from 1 to 100000 and leaves *value untouched when it refuses.
bool ParseInt(const char* text, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // An empty text fails on end == text and "12x" on the character left over. A number too big
    // for long comes back from strtol as the largest long, which the upper limit catches.
    if (end == text || *end != '\0' || v <= 0 || v > 100000) return false;
    *value = int(v);
    return true;
}

}  // namespace

// Returns 2 for a command line that cannot be read, 1 when a readable request cannot be carried
// out and 0 otherwise. Options are read left to right, and a later one replaces an earlier one of
// the same kind.
int main(int argc, char** argv) {
    using namespace vel_testing;
    FootageConfig config;
    std::string out;
    bool photo = false;
    bool dng = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Hands out the argument after the option and steps i past it, so the loop does not read
        // it as an option. It must be called at most once per option, since value is not moved
        // along with i.
        auto need = [&]() {
            if (value == nullptr) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            ++i;
            return std::string(value);
        };
        bool ok = true;
        if (arg == "--out") {
            out = need();
        } else if (arg == "--photo") {
            photo = true;
        } else if (arg == "--dng") {
            dng = true;
        } else if (arg == "--no-audio") {
            config.audio = false;
        } else if (arg == "--camera") {
            config.camera = need();
        } else if (arg == "--size") {
            const std::string v = need();
            const size_t x = v.find('x');
            // "320x160" splits at the first x into 320 and 160. A second x fails in ParseInt as a
            // leftover character. A width divisible by 4 leaves each side-by-side half an even
            // width.
            ok = x != std::string::npos && ParseInt(v.substr(0, x).c_str(), &config.width) &&
                 ParseInt(v.substr(x + 1).c_str(), &config.height) && config.width % 4 == 0 && config.height % 2 == 0;
        } else if (arg == "--layout") {
            const std::string v = need();
            ok = v == "merged" || v == "lenses";
            // An unknown word also sets a layout here, but ok is then false and the run ends below
            // before config is used. The codec and the names work the same way.
            config.layout = v == "lenses" ? PictureLayout::kPerLens : PictureLayout::kSideBySide;
        } else if (arg == "--codec") {
            const std::string v = need();
            ok = v == "h264" || v == "hevc";
            config.codec = v == "hevc" ? VideoCodec::kHevc : VideoCodec::kH264;
        } else if (arg == "--fps") {
            ok = ParseInt(need().c_str(), &config.fps);
        } else if (arg == "--duration") {
            const std::string v = need();
            char* end = nullptr;
            config.duration = std::strtod(v.c_str(), &end);
            // strtod also reads "nan" and "inf"; the first fails the comparison with 0 and the
            // second the limit of 600 seconds.
            ok = end != v.c_str() && *end == '\0' && config.duration > 0 && config.duration <= 600;
        } else if (arg == "--trailer") {
            ok = ParseInt(need().c_str(), &config.trailerVersion) &&
                 (config.trailerVersion == 2 || config.trailerVersion == 3);
        } else if (arg == "--names") {
            const std::string v = need();
            ok = v == "camera" || v == "plain";
            config.names = v == "plain" ? NameStyle::kPlain : NameStyle::kCamera;
        } else if (arg == "--help" || arg == "-h") {
            // Ends at once, so arguments after --help are not looked at.
            Usage();
            return 0;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "bad argument: %s\n", arg.c_str());
            Usage();
            return 2;
        }
    }
    // Checked after the loop, because --out may stand anywhere on the line.
    if (out.empty()) {
        Usage();
        return 2;
    }
    // This too waits for the whole line, since --layout may come after --dng. It returns before
    // the generator exists, so nothing has been written.
    if (dng && config.layout != PictureLayout::kSideBySide) {
        std::fprintf(stderr,
                     "vel_make_footage: --dng needs --layout merged: a raw photo holds both lenses in one picture\n");
        return 1;
    }
    // The media layer's progress lines would bury the file names this tool prints.
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "ERROR");
    // Failures arrive in two ways, as a false result with a text in error or as an exception; both
    // end with a message on stderr and status 1.
    try {
        const FootageGenerator generator(config);
        std::string error;
        // --dng wins when --photo is given too, as it writes the photo anyway.
        if (dng) {
            RawDngResult raw;
            if (!MakeRawDngPhoto(generator, out, RawDngOptions(), &raw, &error)) {
                std::fprintf(stderr, "vel_make_footage: %s\n", error.c_str());
                return 1;
            }
            // The names come before both offsets, one to a line, so a caller can read files up to
            // the first "offset: ". The DNG has an offset text of its own.
            std::printf("%s\n%s\n", raw.photo.c_str(), raw.dng.c_str());
            std::printf("offset: %s\n", generator.Rig().Offset().ToText().c_str());
            std::printf("dng offset: %s\n", raw.offsetText.c_str());
            return 0;
        }
        FootageResult result;
        const bool done = photo ? generator.MakePhoto(out, &result, &error) : generator.MakeVideo(out, &result, &error);
        if (!done) {
            std::fprintf(stderr, "vel_make_footage: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& file : result.files) std::printf("%s\n", file.c_str());
        std::printf("offset: %s\n", result.offsetText.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vel_make_footage: %s\n", e.what());
        return 1;
    }
    return 0;
}
