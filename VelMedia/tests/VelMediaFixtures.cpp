/*
 * Produces the camera files by name: FixtureConfig turns a name into generator settings, and
 * MakeFixtures runs the generator for each listed name, then adds files made with ffmpeg or
 * written directly. The finished paths are collected in a map under the same names. Order matters
 * in one place, as "twocut" is derived from the files of "two". The first step that reports
 * failure ends the run with false, leaving earlier files and map entries in place.
 */
#include "VelMediaFixtures.h"

#include <filesystem>
#include <fstream>

#include "TestMedia.h"
#include "extra_info/serializer/metadata_keys.h"

namespace vel_testing {
namespace {

namespace key = extra_info::metadata_key;

// The generator's offset text for the camera at the fixtures' size, with lens 0's type byte replaced.
std::string OffsetOfLensType(const std::string& camera, int lensType) {
    vel_testing::LensOffset offset = vel_testing::SampleOffset(vel_testing::CameraByName(camera), 384, 192);
    // Only the low eight bits change: a code of 0x1203 with type 27 becomes 0x121B. The type must
    // lie in 0 to 255, or it would spill into the bits above.
    offset.lensCode = (offset.lensCode & ~0xFF) | lensType;
    return offset.ToText();
}

bool Ffmpeg(const std::vector<std::string>& args) {
    // -nostdin keeps ffmpeg from waiting on the terminal, and -y lets it replace an existing
    // output without asking.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    int code = 0;
    vel_testing::RunProgram(argv, &code);
    return code == 0;
}

}  // namespace

FootageConfig FixtureConfig(const std::string& name) {
    FootageConfig config;
    // rfind with position 0 can match only at the start, so this is a prefix test: "arc2pan" is an
    // Arc2, "pan4k" is not. A name without a branch below, such as "merged" or "photo", keeps the
    // plain settings.
    config.camera = name.rfind("arc2", 0) == 0 ? "Velmora Arc2" : "Velmora 4K";
    config.width = 384;
    config.height = 192;
    config.duration = 1.0;
    config.fps = 30;
    config.threads = 4;
    if (name == "two") config.layout = vel_testing::PictureLayout::kPerLens;
    // An exact match, unlike the prefix test above, so "arc2pan" and "arc2case27" do not get this
    // entry.
    if (name == "arc2") {
        // Told apart from the file's own offset: another camera's lenses.
        config.extraMetadata[key::kOriginalOffset] = extra_info::MetadataValue(
            vel_testing::SampleOffset(vel_testing::CameraByName("Velmora 4K"), 384, 192).ToText());
    }
    if (name == "arc2case27") {
        config.extraMetadata[key::kOffset] = extra_info::MetadataValue(OffsetOfLensType("Velmora Arc2", 27));
    }
    // The camera stays Velmora 4K for these photos, as their names do not start with "arc2"; only
    // the offset text is built from the Arc2's lenses.
    if (name == "photo27" || name == "photo24") {
        config.extraMetadata[key::kOffset] =
            extra_info::MetadataValue(OffsetOfLensType("Velmora Arc2", name == "photo27" ? 27 : 24));
    }
    if (name == "long") config.duration = 2.0;
    if (name == "rate44") {
        config.audioRate = 44100;
        config.duration = 1.5;
    }
    if (name == "arc2pan" || name == "pan4k") {
        // A brisk pan under a strong shake: a few hundredths of a second of timing error move the
        // scene by pixels.
        config.width = 768;
        config.height = 384;
        vel_testing::MotionConfig motion;
        // The motion has to cover the lead-in before and after the footage as well, so
        // config.duration must have its final value by this point.
        motion.duration = config.duration + 2 * vel_testing::FootageGenerator::kLeadIn;
        motion.panRate = 1.0;
        motion.shake = {{0, 0.05, 3.0, 0.0}, {1, 0.06, 4.0, 1.0}, {2, 0.04, 2.5, 2.0}};
        config.motion = motion;
    }
    if (name.rfind("arc2", 0) == 0) config.audio = false;
    return config;
}

bool MakeFixtures(const std::string& folder, std::map<std::string, std::vector<std::string>>* files,
                  std::string* error) {
    for (const char* name :
         {"merged", "two", "arc2", "arc2case27", "photo", "photo27", "photo24", "long", "rate44", "arc2pan", "pan4k"}) {
        const std::string sub = folder + "/" + name;
        std::filesystem::create_directories(sub);
        vel_testing::FootageGenerator generator(FixtureConfig(name));
        vel_testing::FootageResult result;
        // Catches "photo", "photo27" and "photo24"; a new photo fixture needs the same prefix, or
        // it is made as a video.
        const bool photo = std::string(name).rfind("photo", 0) == 0;
        if (!(photo ? generator.MakePhoto(sub, &result, error) : generator.MakeVideo(sub, &result, error))) {
            return false;
        }
        (*files)[name] = result.files;
    }
    // Lens 1 shorter than lens 0, in a folder of its own.
    const std::vector<std::string>& two = (*files)["two"];
    const std::string cut = folder + "/twocut";
    std::filesystem::create_directories(cut);
    std::vector<std::string> cutFiles;
    for (const std::string& path : two) cutFiles.push_back(cut + "/" + std::filesystem::path(path).filename().string());
    // copy_file without options throws if the target exists, so the folder must not hold an
    // earlier run's "twocut".
    std::filesystem::copy_file(two[0], cutFiles[0]);
    // Packets are copied without encoding again, so what remains of lens 1 is the same coded
    // picture data. The container is named outright because ffmpeg would otherwise judge it by the
    // file extension.
    if (!Ffmpeg({"-i", two[1], "-t", "0.5", "-c", "copy", "-f", "mp4", cutFiles[1]})) {
        *error = "ffmpeg could not cut lens 1";
        return false;
    }
    (*files)["twocut"] = cutFiles;

    const std::string sound = folder + "/sound.mp4";
    const std::string odd = folder + "/odd.mp4";
    // The odd height of 201 rules out 4:2:0 in libx264, hence yuv444p. Half a second at 10 fps
    // gives five frames.
    if (!Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-c:a", "aac", sound}) ||
        !Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=402x201:rate=10", "-t", "0.5", "-c:v", "libx264", "-pix_fmt",
                 "yuv444p", odd})) {
        *error = "ffmpeg could not make the plain files";
        return false;
    }
    // Sound from an encoder without noise substitution, whose decoding is exactly repeatable after a seek.
    const std::string plainAac = folder + "/plainaac.velv";
    // The two tones become one stereo track, and the maps select just that and the picture. These
    // generated inputs have no end of their own, so -t 2 is what stops the encoding.
    if (!Ffmpeg({"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=384x192:rate=30",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:sample_rate=48000",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=620:sample_rate=48000",
                 "-filter_complex",
                 "[1:a][2:a]amerge=inputs=2[a]",
                 "-map",
                 "0:v",
                 "-map",
                 "[a]",
                 "-t",
                 "2",
                 "-c:v",
                 "libx264",
                 "-pix_fmt",
                 "yuv420p",
                 "-c:a",
                 "aac",
                 "-aac_pns",
                 "0",
                 "-b:a",
                 "96k",
                 "-f",
                 "mp4",
                 plainAac})) {
        *error = "ffmpeg could not make the plain sound file";
        return false;
    }
    (*files)["plainaac"] = {plainAac};
    (*files)["sound"] = {sound};
    (*files)["odd"] = {odd};
    // This file exists and opens but holds one byte repeated 4096 times, with no container
    // structure; "missing" is a path for which nothing is created.
    const std::string damaged = folder + "/damaged.velv";
    std::ofstream(damaged, std::ios::binary) << std::string(4096, '\x5a');
    (*files)["damaged"] = {damaged};
    (*files)["missing"] = {folder + "/VID_20260101_120000_00_009.velv"};
    return true;
}

}  // namespace vel_testing
