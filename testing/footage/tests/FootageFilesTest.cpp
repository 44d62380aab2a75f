// Every file the generator writes reads back through the trailer and metadata code with the
// values it was given, and ffprobe finds the expected streams.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "RunProcess.h"
#include "TempDir.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/serializer/cpp_json_serializer.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/metadata_container.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/FootageGenerator.h"
#include "footage/JpegCodec.h"

namespace vel_testing {
namespace {

namespace key = extra_info::metadata_key;

// Gives one line per stream with key=value fields joined by '|'. ffprobe prints the fields in its
// own order, not in the order asked for, so the expected texts below have codec_name before
// codec_type.
std::string Streams(const std::string& path) {
    return RunProcess({"ffprobe", "-v", "error", "-show_entries",
                       "stream=codec_type,codec_name,width,height,sample_rate,channels", "-of", "compact=p=0", path})
        .out;
}

// The records' memory as it stands, padding included, for comparison with what the file holds.
// This suits plain structs whose layout in memory is the layout in the trailer. An empty list
// gives empty bytes.
template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& records) {
    const auto* p = reinterpret_cast<const uint8_t*>(records.data());
    return std::vector<uint8_t>(p, p + records.size() * sizeof(T));
}

// Reads the payload of the given type, first asking for its size so that the buffer fits. A frame
// whose info cannot be read gives empty bytes, which differ from any non-empty expectation. The
// read itself is tested with EXPECT because ASSERT macros work only in functions that return void.
std::vector<uint8_t> ReadFrame(extra_info::IOTool& tool, uint8_t type, uint8_t* aux = nullptr) {
    extra_info::FrameInfo info;
    if (tool.ReadFrameInfo(type, info) != 0) return {};
    std::vector<uint8_t> payload(size_t(info.size));
    EXPECT_EQ(tool.ReadFrame(type, payload.data(), info.size, 0), 0);
    if (aux != nullptr) *aux = info.aux;
    return payload;
}

// A missing key becomes a visible text instead of an exception, so a failed comparison shows what
// was absent.
std::string Value(const extra_info::MetadataMap& m, const char* k) {
    const auto it = m.find(k);
    return it == m.end() ? std::string("<missing>") : it->second.ToString();
}

// One combination of settings to generate and read back. width and height are those of both lenses
// together; with one file per lens, each file is half as wide.
struct FileCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    FootageKind kind;
    PictureLayout layout;
    VideoCodec codec;
    int version;
    NameStyle names;
    int width, height;
    double duration;
};

// Checks one written file against the content the generator says it put there. A failing ASSERT
// leaves this helper but not the test, so the loop in the caller goes on with the next file.
void CheckFile(const FootageGenerator& g, const FileCase& c, const FootageResult& result, size_t index) {
    const std::string& path = result.files[index];
    const TrailerContent& given = result.trailers[index];
    const bool video = c.kind == FootageKind::kVideo;
    // Side by side, 640 x 320 stays one picture of that size; per lens it becomes two files of 320
    // x 320.
    const int fileWidth = c.layout == PictureLayout::kSideBySide ? c.width : c.width / 2;
    SCOPED_TRACE(path);

    // Names.
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_EQ(name.substr(0, 4), video ? "VID_" : "IMG_");
    EXPECT_NE(name.find(index == 0 ? "_00_" : "_10_"), std::string::npos);
    const std::string ext = std::filesystem::path(path).extension().string();
    EXPECT_EQ(ext, c.names == NameStyle::kCamera ? (video ? ".velv" : ".velp") : (video ? ".mp4" : ".jpg"));

    // Streams.
    const std::string size = "width=" + std::to_string(fileWidth) + "|height=" + std::to_string(c.height);
    const std::string streams = Streams(path);
    if (video) {
        const std::string codec = c.codec == VideoCodec::kH264 ? "h264" : "hevc";
        EXPECT_NE(streams.find("codec_name=" + codec + "|codec_type=video|" + size), std::string::npos) << streams;
        EXPECT_NE(streams.find("codec_name=aac|codec_type=audio|sample_rate=48000|channels=2"), std::string::npos)
            << streams;
    } else {
        // ffprobe reports a JPEG as a video stream with the codec mjpeg, and a photo has no sound
        // to check.
        EXPECT_NE(streams.find("codec_name=mjpeg|codec_type=video|" + size), std::string::npos) << streams;
    }

    // Trailer.
    extra_info::FileSource source(path);
    extra_info::IOTool tool(&source);
    ASSERT_EQ(tool.SetupReader(), 0);
    EXPECT_EQ(tool.GetVersion(), c.version);
    EXPECT_EQ(uint64_t(tool.GetBaseOffset()), given.metadata.at(key::kFileSize).As<uint64_t>());

    uint8_t aux = 0;
    const std::vector<uint8_t> payload = ReadFrame(tool, 1, &aux);
    ASSERT_FALSE(payload.empty());
    extra_info::MetadataMap read;
    // Version 3 stores the metadata as protobuf, and each given key must come back. Version 2
    // stores JSON, which is compared on a chosen set of keys. Values are compared as text in both
    // cases.
    if (c.version == 3) {
        EXPECT_EQ(aux, 1);
        ASSERT_TRUE(extra_info::CppPbSerializer().Deserialize(std::string(payload.begin(), payload.end()), &read));
        for (const auto& [k, v] : given.metadata) {
            ASSERT_TRUE(read.count(k)) << k;
            EXPECT_EQ(read.at(k).ToString(), v.ToString()) << k;
        }
    } else {
        ASSERT_TRUE(extra_info::CppJsonSerializer().Deserialize(std::string(payload.begin(), payload.end()), &read));
        for (const char* k : {key::kSerialNumber, key::kCameraType, key::kFwVersion, key::kFileType, key::kOffset,
                              key::kCreationTime}) {
            EXPECT_EQ(Value(read, k), Value(given.metadata, k)) << k;
        }
        // In a version 2 photo the gyro reading is also checked as a metadata value, in addition
        // to the gyro frame read further down.
        if (!video) {
            EXPECT_EQ(Value(read, key::kGyro), Value(given.metadata, key::kGyro));
        }
    }
    // Together with the last of these checks, this ties three things together: the offset in the
    // file, the one in the result and the one of the generator's lens rig.
    EXPECT_EQ(Value(read, key::kOffset), result.offsetText);
    EXPECT_EQ(Value(read, key::kCameraType), g.Config().camera);
    EXPECT_EQ(result.offsetText, g.Rig().Offset().ToText());

    // Type 3 holds the motion samples in both versions, but packed differently: version 3 has the
    // bare records, version 2 a protobuf message that also carries a time offset and the sample
    // type.
    const std::vector<uint8_t> gyro = ReadFrame(tool, 3);
    if (c.version == 3) {
        // An absent frame and an empty record list both give empty bytes and compare equal.
        EXPECT_EQ(gyro, Bytes(given.gyro));
        EXPECT_EQ(ReadFrame(tool, 4), Bytes(given.exposure));
        EXPECT_EQ(ReadFrame(tool, 6), Bytes(given.framePts));
        Image thumbnail;
        ASSERT_TRUE(DecodePicture(ReadFrame(tool, 2), &thumbnail));
        EXPECT_EQ(thumbnail.width, 480);
    } else {
        std::vector<uint8_t> samples;
        int64_t timeOffset = 0;
        // Starts at -1 so that a value the deserializer leaves unset cannot pass for type 0.
        int32_t type = -1;
        ASSERT_TRUE(extra_info::CppPbSerializer().DeserializeGyro(gyro, &samples, &timeOffset, &type));
        EXPECT_EQ(samples, Bytes(given.gyro));
        EXPECT_EQ(timeOffset, result.firstFrameTimestamp);
        EXPECT_EQ(type, given.gyroDataType);
    }
}

class FootageFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(FootageFiles, ReadBackWithTheGivenValues) {
    const FileCase& c = GetParam();
    FootageConfig config;
    // Videos and photos use different cameras, so the suite covers two entries of the camera
    // table.
    config.camera = c.kind == FootageKind::kVideo ? "Velmora 4K" : "Velmora ARC";
    config.width = c.width;
    config.height = c.height;
    config.layout = c.layout;
    config.codec = c.codec;
    config.trailerVersion = c.version;
    config.names = c.names;
    config.duration = c.duration;
    // A sixteenth of the default number of pixels. That is enough here, as no check looks at what
    // the picture shows.
    config.scene = SceneOptions{1024, 512, true, 40.0};
    const FootageGenerator g(config);
    vel_testing::TempDir dir;
    FootageResult result;
    std::string error;
    const bool ok = c.kind == FootageKind::kVideo ? g.MakeVideo(dir.File("out"), &result, &error)
                                                  : g.MakePhoto(dir.File("out"), &result, &error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(result.files.size(), c.layout == PictureLayout::kSideBySide ? 1u : 2u);
    // CheckFile uses one index for files and trailers, so the sizes must agree before the loop.
    ASSERT_EQ(result.trailers.size(), result.files.size());
    for (size_t i = 0; i < result.files.size(); ++i) CheckFile(g, c, result, i);

    if (c.kind == FootageKind::kVideo) {
        // The samples cover the clip, 2 ms apart, starting kLeadIn before the first frame.
        const auto& gyro = result.trailers[0].gyro;
        // A fatal check, because the lines below read the first two samples.
        ASSERT_GT(gyro.size(), 2u);
        EXPECT_EQ(gyro.front().time, FootageGenerator::kGyroStartMs);
        EXPECT_EQ(gyro[1].time - gyro[0].time, 2);
        // Samples and frames share one clock, so motion data must reach at least to the last
        // frame.
        EXPECT_GE(gyro.back().time, result.trailers[0].framePts.back());
        EXPECT_EQ(result.trailers[0].framePts.size(), size_t(result.frameCount));
        EXPECT_EQ(result.trailers[0].framePts.front(), result.firstFrameTimestamp);
    }
}

// The values follow the field order of FileCase. The last argument names each test after its case,
// for example Kinds/FootageFiles.ReadBackWithTheGivenValues/VideoH264V3. Between them the cases
// cover both kinds, layouts, codecs, trailer versions and name styles, though not every
// combination.
INSTANTIATE_TEST_SUITE_P(Kinds, FootageFiles,
                         ::testing::Values(FileCase{"VideoH264V3", FootageKind::kVideo, PictureLayout::kSideBySide,
                                                    VideoCodec::kH264, 3, NameStyle::kCamera, 640, 320, 1.0},
                                           FileCase{"VideoHevcV2Mp4", FootageKind::kVideo, PictureLayout::kSideBySide,
                                                    VideoCodec::kHevc, 2, NameStyle::kPlain, 640, 320, 0.5},
                                           FileCase{"VideoPerLensV3", FootageKind::kVideo, PictureLayout::kPerLens,
                                                    VideoCodec::kH264, 3, NameStyle::kCamera, 640, 320, 0.5},
                                           FileCase{"Video5760Hevc", FootageKind::kVideo, PictureLayout::kPerLens,
                                                    VideoCodec::kHevc, 3, NameStyle::kCamera, 5760, 2880, 0.1},
                                           FileCase{"PhotoV3", FootageKind::kPhoto, PictureLayout::kSideBySide,
                                                    VideoCodec::kH264, 3, NameStyle::kCamera, 1024, 512, 1.0},
                                           FileCase{"PhotoV2Jpg", FootageKind::kPhoto, PictureLayout::kSideBySide,
                                                    VideoCodec::kH264, 2, NameStyle::kPlain, 1024, 512, 1.0},
                                           FileCase{"PhotoPerLensV3", FootageKind::kPhoto, PictureLayout::kPerLens,
                                                    VideoCodec::kH264, 3, NameStyle::kCamera, 1024, 512, 1.0}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Each step spoils one setting after putting the previous one right again, so every refusal has a
// single cause. A new step has to keep to this, or an earlier bad value could cause the exception
// it expects.
TEST(FootageGeneratorConfig, RefusesBadSettings) {
    FootageConfig c;
    c.width = 640;
    c.height = 320;
    c.scene = SceneOptions{1024, 512, false, 0};
    c.trailerVersion = 4;
    // The braces matter: FootageGenerator(c) as a statement would declare a new variable c instead
    // of building a generator from the config.
    EXPECT_THROW(FootageGenerator{c}, std::invalid_argument);
    c.trailerVersion = 3;
    c.camera = "Velmora Nope";
    EXPECT_THROW(FootageGenerator{c}, std::invalid_argument);
    c.camera = "Velmora 4K";
    c.exposureSeconds = 0.5;
    EXPECT_THROW(FootageGenerator{c}, std::invalid_argument);
    c.exposureSeconds = 1.0 / 120;
    c.timing = CameraTiming{3, -1, false};
    EXPECT_THROW(FootageGenerator{c}, std::invalid_argument);
    c.timing = CameraTiming{600, 0, false};  // past the samples before the first frame
    EXPECT_THROW(FootageGenerator{c}, std::invalid_argument);
}

}  // namespace
}  // namespace vel_testing
