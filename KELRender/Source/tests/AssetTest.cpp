/*
 * Writes camera files, clips and JPEGs with known content, opens them as VideoAsset or ImageAsset
 * and compares what the assets report with what was written. The first test runs generated footage
 * through a table of cases; the SmallClip tests share a few tiny clips made once for the suite and
 * copy them with a trailer where they need one; the last test edits the Exif and XMP data of
 * JPEGs. Log lines are checked by capturing stdout or stderr around the call that may print them.
 * Table rows set a SCOPED_TRACE, so that a failure tells which row it came from.
 */
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include "CameraModel/VelmoCamera.h"
#include "LocalHttpServer.h"
#include "SourceTestFiles.h"
#include "Source/ImageAsset.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/metadata_value.h"
#include "footage/FootageGenerator.h"
#include "knife/Base64.h"

namespace kelrender {
namespace {

namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;
using vel_testing::FootageConfig;
using vel_testing::FootageGenerator;
using vel_testing::FootageResult;
using vel_testing::NameStyle;
using vel_testing::PictureLayout;
using vel_testing::TrailerContent;

// The caller's flag picks the class; the file name plays no part, so a plain "mp4" or "jpg" opens
// just like the camera's own names.
std::unique_ptr<Asset> OpenAsset(const std::string& path, bool video) {
    if (video) return std::make_unique<VideoAsset>(path);
    return std::make_unique<ImageAsset>(path);
}

// Gathers the samples in the order in which ReadAll hands them over. The records are copied inside
// the callback, so the result does not depend on how long the buffer behind the pointer lives.
// When chunkIndices is given it receives one index per callback.
std::vector<RawGyroItem> ReadAllGyro(GyroRawData& data, uint64_t chunk, std::vector<int>* chunkIndices = nullptr) {
    std::vector<RawGyroItem> out;
    data.ReadAll(chunk, [&](RawGyroItem* records, size_t count, int index, bool&) {
        out.insert(out.end(), records, records + count);
        if (chunkIndices) chunkIndices->push_back(index);
    });
    return out;
}

// One generated recording and what to expect of it: `video` picks the generator call and the asset
// class, `names` whether a warning is due, `version` whether exposure and timelapse data exist,
// and `layout` the width of each file.
struct FileCase {
    const char* name;
    bool video;
    NameStyle names;
    int version;
    PictureLayout layout;
};

// Camera files of both names, both trailer versions and both picture layouts read back with what
// the generator wrote into them.
TEST(AssetFiles, CameraFilesGiveBackWhatTheyWereMadeWith) {
    // The four video rows pair each name style with each trailer version once, and each layout
    // meets both styles and both versions, so every pair of settings is covered without running
    // all eight combinations.
    const FileCase cases[] = {
        {"velv v3", true, NameStyle::kCamera, 3, PictureLayout::kSideBySide},
        {"mp4 v2", true, NameStyle::kPlain, 2, PictureLayout::kSideBySide},
        {"velv v2 per lens", true, NameStyle::kCamera, 2, PictureLayout::kPerLens},
        {"mp4 v3 per lens", true, NameStyle::kPlain, 3, PictureLayout::kPerLens},
        {"velp v3", false, NameStyle::kCamera, 3, PictureLayout::kSideBySide},
        {"jpg v2", false, NameStyle::kPlain, 2, PictureLayout::kSideBySide},
        {"velp v2 per lens", false, NameStyle::kCamera, 2, PictureLayout::kPerLens},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        FootageConfig config;
        config.camera = "Velmora Arc2";
        config.width = 256;
        config.height = 128;
        config.layout = c.layout;
        config.duration = 0.4;
        config.audio = false;
        config.trailerVersion = c.version;
        config.names = c.names;
        config.scene = vel_testing::SceneOptions{256, 128, true, 40.0};
        const FootageGenerator generator(config);
        // A directory for each row, because every row writes its output under the same name,
        // "out".
        vel_testing::TempDir dir;
        FootageResult result;
        std::string error;
        ASSERT_TRUE(c.video ? generator.MakeVideo(dir.File("out"), &result, &error)
                            : generator.MakePhoto(dir.File("out"), &result, &error))
            << error;
        // Per lens, a file holds the picture of one lens, half of the 256 columns; the height is
        // 128 in both layouts.
        const int fileWidth = c.layout == PictureLayout::kSideBySide ? 256 : 128;
        for (size_t f = 0; f < result.files.size(); ++f) {
            // files[f] and trailers[f] belong together, so each file is compared with its own
            // trailer. The offset text and the first frame's timestamp are those of the whole
            // recording.
            const TrailerContent& trailer = result.trailers[f];
            auto asset = OpenAsset(result.files[f], c.video);
            ASSERT_TRUE(asset->Load(0x11d));
            EXPECT_EQ(asset->GetTrailerVersion(), c.version);
            EXPECT_EQ(asset->GetOffset(), result.offsetText);
            // Cameras are compared by pointer throughout, which relies on CameraByName giving the
            // same object for the same name.
            EXPECT_EQ(asset->GetCamera(), VelmoCamera::CameraByName("Velmora Arc2"));
            // Only IsVelFormat runs inside the capture, so whatever Load printed cannot satisfy
            // the check.
            testing::internal::CaptureStderr();
            EXPECT_TRUE(asset->IsVelFormat());
            const std::string warning = testing::internal::GetCapturedStderr();
            // Comparing two truth values demands the warning for plain names and its absence for
            // camera names in one line.
            EXPECT_EQ(warning.find("has offset: " + result.offsetText) != std::string::npos,
                      c.names == NameStyle::kPlain);
            EXPECT_EQ(asset->GetWidth(), fileWidth);
            EXPECT_EQ(asset->GetHeight(), 128);
            EXPECT_FALSE(asset->IsEquirectangular());
            EXPECT_FALSE(asset->IsBulletTime());

            // The first gyroscope sample is kept under "gyro" (a photo has its own there already).
            ASSERT_TRUE(asset->HasMetadata("gyro", Asset::kMetadata));
            const RawGyroItem first = asset->GetMetadata("gyro").As<RawGyroItem>();
            const vel_testing::TrailerGyroRecord expectedFirst =
                c.video ? trailer.gyro.front() : trailer.metadata.at(key::kGyro).As<vel_testing::TrailerGyroRecord>();
            // This time is the raw one of the trailer, without the first frame's timestamp taken
            // off, unlike the samples read through GetGyroRawData further down.
            EXPECT_EQ(first.time, expectedFirst.time);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(first.accel[i], expectedFirst.accel[i]);
                EXPECT_EQ(first.gyro[i], expectedFirst.gyro[i]);
            }

            auto gyro = asset->GetGyroRawData(false);
            ASSERT_TRUE(gyro);
            EXPECT_EQ(gyro->GetType(), VelmoCamera::CameraByName("Velmora Arc2")->GetGyroCode());
            // The buffer carries the first frame's timestamp as its offset and ReadAll subtracts
            // it: with a first frame at 1010, a sample stamped 1014 comes out as 4.
            EXPECT_EQ(gyro->GetTimeOffset(), result.firstFrameTimestamp);
            const std::vector<RawGyroItem> samples = ReadAllGyro(*gyro, 100);
            ASSERT_EQ(samples.size(), trailer.gyro.size());
            // Every 37th sample is enough here: a wrong record size or a lost sample shifts all
            // that follow, and would already show at sample 37.
            for (size_t i = 0; i < samples.size(); i += 37) {
                EXPECT_EQ(samples[i].time, trailer.gyro[i].time - result.firstFrameTimestamp);
                EXPECT_EQ(samples[i].accel[1], trailer.gyro[i].accel[1]);
                EXPECT_EQ(samples[i].gyro[2], trailer.gyro[i].gyro[2]);
            }
            // Reading takes the samples out of the in-memory buffer, so the count above has to be
            // checked on the copy and not on the buffer.
            EXPECT_EQ(gyro->Size(), 0u);

            auto exposure = asset->GetExposureRawData(false);
            auto timelapse = asset->GetTimelapseRawData(false);
            // Version 2 trailers are expected to give neither exposure nor timelapse data;
            // GetTimelapseRawData itself returns null for versions below 3.
            if (c.version == 3) {
                ASSERT_TRUE(exposure);
                EXPECT_DOUBLE_EQ(exposure->ValueAt(0), config.exposureSeconds);
                if (c.video) {
                    ASSERT_TRUE(timelapse);
                    EXPECT_EQ(timelapse->Size(), static_cast<uint64_t>(result.frameCount));
                    EXPECT_DOUBLE_EQ(timelapse->GetSecondValue(), 30.0);
                    // At 30 fps the frame with index 2 is shown at 1000 / 30 * 2, about 66.7 ms,
                    // so this media time has to map to the camera's own timestamp of that frame.
                    EXPECT_DOUBLE_EQ(timelapse->MediaTimeToCameraTime(1000.0 / 30 * 2),
                                     static_cast<double>(trailer.framePts[2]));
                }
            } else {
                EXPECT_FALSE(exposure);
                EXPECT_FALSE(timelapse);
            }
            if (c.video) {
                // GetFrameRate is asked through VideoAsset. The cast holds because OpenAsset built
                // a VideoAsset for exactly the rows with `video` set.
                EXPECT_DOUBLE_EQ(static_cast<VideoAsset&>(*asset).GetFrameRate(), 30.0);
            } else {
                // A photo has no frame timestamps to map, not even with a version 3 trailer.
                EXPECT_FALSE(timelapse);
            }
        }
    }
}

// Holds the source clips in one directory for the whole suite. Tests may read a clip or copy it,
// but must not write to it, since later tests start from the same file; what they make themselves
// goes under other names in that directory.
class SmallClip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory comes first because Clip asks it for the path.
        dir_ = new vel_testing::TempDir();
        vel_testing::MakeClip(Clip("30"), "30", 0.3);
        vel_testing::MakeClip(Clip("100"), "100", 0.3);
        vel_testing::MakeClip(Clip("90000/1001"), "90000/1001", 0.3);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Clip(const std::string& fps) {
        std::string name = fps;
        for (char& ch : name) {
            // A slash would be taken as a directory in the path, so "90000/1001" becomes
            // "clip90000_1001.mp4".
            if (ch == '/') ch = '_';
        }
        return dir_->File("clip" + name + ".mp4");
    }
    static std::string File(const std::string& name) { return dir_->File(name); }

    static vel_testing::TempDir* dir_;
};
vel_testing::TempDir* SmallClip::dir_ = nullptr;

// Gives a trailer that holds metadata and none of the gyroscope, exposure or frame records. A key
// listed twice keeps its last value.
TrailerContent Metadata(std::initializer_list<std::pair<const char*, MetadataValue>> values) {
    TrailerContent t;
    for (const auto& [k, v] : values) t.metadata[k] = v;
    return t;
}

// The parser's log line on stdout serves as the evidence: it appears once over two loads, and
// again only after Close has dropped the metadata.
TEST_F(SmallClip, LoadDecodesTheMetadataOnceUntilClose) {
    const std::string offset = vel_testing::SampleOffsetText("Velmora Arc2", 64, 32);
    vel_testing::CopyWithTrailer(
        Clip("30"), File("once.velv"),
        Metadata({{key::kOffset, MetadataValue(offset)}, {key::kCameraType, MetadataValue("Velmora Arc2")}}), 3);
    VideoAsset asset(File("once.velv"));
    // The constructor reads nothing, so even a key that the file does have is absent before Load.
    EXPECT_FALSE(asset.HasMetadata(key::kOffset, Asset::kMetadata));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(asset.Load(0x1));
    // The second Load opens the container afresh, as each one does, but must not parse the trailer
    // again.
    ASSERT_TRUE(asset.Load(0x1));
    std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t p = out.find("FileMetaParser: Extra metadata size: "); p != std::string::npos;
         p = out.find("FileMetaParser: Extra metadata size: ", p + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(asset.GetOffset(), offset);
    asset.Close();
    EXPECT_EQ(asset.GetLoaded(), 0);
    EXPECT_FALSE(asset.HasMetadata(key::kOffset, Asset::kMetadata));
    EXPECT_EQ(asset.GetCamera(), VelmoCamera::CameraByName("Velmora Arc2"));  // Close keeps the camera
    testing::internal::CaptureStdout();
    ASSERT_TRUE(asset.Load(0x1));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("FileMetaParser: Extra metadata size: "), std::string::npos);
    EXPECT_EQ(asset.GetOffset(), offset);
    // A missing key throws instead of giving an empty value, which is why VideoAsset asks
    // HasMetadata before each GetMetadata.
    EXPECT_THROW(asset.GetMetadata("no_such_key"), std::out_of_range);
}

// What a missing camera type means depends on the trailer version. The offset is made for an Arc2
// in every row, yet no row expects that camera, so the test also shows that the camera is not
// derived from the offset.
TEST_F(SmallClip, CameraFollowsTheMetadataEncoding) {
    const std::string offset = vel_testing::SampleOffsetText("Velmora Arc2", 64, 32);
    struct Row {
        int version;
        bool cameraType;
        const VelmoCamera* camera;
    } rows[] = {
        {2, false, VelmoCamera::CameraByName("Velmora Mica")},  // JSON without a camera: the oldest camera
        {3, false, nullptr},                                    // protobuf without one: none
        {2, true, VelmoCamera::CameraByName("Velmora KITE")},
        {3, true, VelmoCamera::CameraByName("Velmora KITE")},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(n);
        TrailerContent t = Metadata({{key::kOffset, MetadataValue(offset)}});
        if (r.cameraType) t.metadata[key::kCameraType] = MetadataValue("Velmora KITE");
        // The number is raised only here, after the trace has used it, so the trace and the file
        // name agree on the row: 0 to 3.
        const std::string path = File("camera" + std::to_string(n++) + ".velv");
        vel_testing::CopyWithTrailer(Clip("30"), path, t, r.version);
        VideoAsset asset(path);
        ASSERT_TRUE(asset.Load(0x1));
        EXPECT_EQ(asset.GetCamera(), r.camera);
        EXPECT_EQ(asset.GetOffset(), offset);
    }
}

// Either the extension or an offset makes a camera file. "f.VELV" passes without an offset and in
// capitals; "d.MP4" passes only through its offset and is the one that warns; "d.MOV" has an
// offset too but is accepted silently.
TEST_F(SmallClip, CameraFormatByNameOrOffset) {
    const std::string offset = vel_testing::SampleOffsetText("Velmora Arc2", 64, 32);
    struct Row {
        std::string name;
        bool withOffset;
        bool velFormat;
        bool warns;
    } rows[] = {
        {"d.MOV", true, true, false},
        {"d.MP4", true, true, true},
        {"e.mp4", false, false, false},
        {"f.VELV", false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row states a camera type, "e.mp4" included, and that one is still no camera file:
        // the type alone does not make one.
        TrailerContent t = Metadata({{key::kCameraType, MetadataValue("Velmora Arc2")}});
        if (r.withOffset) t.metadata[key::kOffset] = MetadataValue(offset);
        vel_testing::CopyWithTrailer(Clip("30"), File(r.name), t, 3);
        VideoAsset asset(File(r.name));
        ASSERT_TRUE(asset.Load(0x11d));
        testing::internal::CaptureStderr();
        EXPECT_EQ(asset.IsVelFormat(), r.velFormat);
        const std::string err = testing::internal::GetCapturedStderr();
        // The captured text is added to the failure message, since the capture keeps it from the
        // console.
        EXPECT_EQ(err.find("FileMetaParser: file ") != std::string::npos, r.warns) << err;
    }
    // Windows paths and missing files: the name alone, before any loading.
    EXPECT_TRUE(VideoAsset("C:\\media\\a.velv").IsVelFormat());
    VideoAsset missing(File("missing.velv"));
    EXPECT_TRUE(missing.IsVelFormat());
    // The name says camera file although there is nothing to open, so IsVelFormat tells nothing
    // about whether Load will succeed.
    EXPECT_FALSE(missing.Load(0x11d));
    ImageAsset missingPhoto(File("missing.velp"));
    EXPECT_TRUE(missingPhoto.IsVelFormat());
    EXPECT_FALSE(missingPhoto.GetGyroRawData(false));
}

// File-backed buffers read the file itself: once the file is emptied they hand out nothing, while
// in-memory buffers and version-2 gyroscope frames (a protobuf message) still have every sample.
TEST_F(SmallClip, FileBackedBuffersReadTheFileItself) {
    std::vector<vel_testing::TrailerGyroRecord> gyro;
    // The samples run from 1000 to 1098 in steps of 2 while the first frame is at 1010. Five of
    // them lie before the picture starts, and the counts of 50 below require that these are kept.
    for (int i = 0; i < 50; ++i) gyro.push_back({1000 + 2 * i, {0.0, -1.0, 0.0}, {0.1 * i, 0.0, 0.0}});
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        TrailerContent t = Metadata({{key::kCameraType, MetadataValue("Velmora Arc2")},
                                     {key::kFirstFrameTimestamp, MetadataValue(int64_t{1010})}});
        t.gyro = gyro;
        t.gyroTimeOffset = 1010;
        t.exposure = {{1010, 0.01}, {1043, 0.02}};
        t.framePts = {1010, 1043, 1077};
        const std::string path = File("backed" + std::to_string(version) + ".velv");
        vel_testing::CopyWithTrailer(Clip("30"), path, t, version);
        VideoAsset asset(path);
        ASSERT_TRUE(asset.Load(0x11d));
        // All buffers are made while the file is whole; only what they do when read later is under
        // test.
        auto fileGyro = asset.GetGyroRawData(true);
        auto memoryGyro = asset.GetGyroRawData(false);
        auto fileExposure = asset.GetExposureRawData(true);
        auto fileTimelapse = asset.GetTimelapseRawData(true);
        ASSERT_TRUE(fileGyro && memoryGyro);
        EXPECT_EQ(fileGyro->Size(), 50u);
        // Emptied between making and reading the buffers. From here on, samples can come only from
        // memory.
        std::filesystem::resize_file(path, 0);
        EXPECT_EQ(ReadAllGyro(*memoryGyro, 0).size(), 50u);
        EXPECT_EQ(ReadAllGyro(*fileGyro, 0).size(), version == 2 ? 50u : 0u);
        // Named by a file URI: the same file, read by its path.
        VideoAsset byUri("file://" + File("uri.velv"));
        // The asset above exists before its file is written for this version, which works because
        // the constructor does not open it. The second pass overwrites the file of the first, so
        // writing has to come before Load.
        vel_testing::CopyWithTrailer(Clip("30"), File("uri.velv"), t, version);
        ASSERT_TRUE(byUri.Load(0x11d));
        auto uriGyro = byUri.GetGyroRawData(true);
        ASSERT_TRUE(uriGyro);
        EXPECT_EQ(ReadAllGyro(*uriGyro, 7).size(), 50u);
        if (version == 3) {
            ASSERT_TRUE(fileExposure && fileTimelapse);
            // With its records gone, a file-backed exposure reads 0 and the timelapse mapping
            // hands back the media time it was given, 40 for 40, rather than failing.
            EXPECT_EQ(fileExposure->ValueAt(40), 0.0);
            EXPECT_EQ(fileTimelapse->MediaTimeToCameraTime(40.0), 40.0);
        }
    }
}

// A camera video served over HTTP: metadata through byte ranges, and its stabiliser asked for
// file-backed data still gets every sample (held in memory, as there is no local file to read).
TEST_F(SmallClip, HttpCameraFileStabiliserGetsItsSamples) {
    FootageConfig config;
    config.camera = "Velmora Arc2";
    config.width = 128;
    config.height = 64;
    config.duration = 0.5;
    config.audio = false;
    config.scene = vel_testing::SceneOptions{256, 128, true, 40.0};
    const FootageGenerator generator(config);
    FootageResult result;
    std::string error;
    // The picture is 128 by 64 and the recording half a second long, which keeps the transfer
    // small; the expectations below come from these settings.
    ASSERT_TRUE(generator.MakeVideo(File("http"), &result, &error)) << error;
    vel_testing::LocalHttpServer server;
    server.Serve("/clip.velv", vel_testing::ReadFileBytes(result.files[0]));

    VideoAsset asset(server.Url("/clip.velv"));
    ASSERT_TRUE(asset.Load(0x11d));
    EXPECT_EQ(asset.GetOffset(), result.offsetText);
    EXPECT_EQ(asset.GetWidth(), 128);
    EXPECT_TRUE(asset.IsVelFormat());
    // File-backed data is requested on purpose, as it cannot be had for a URL; the request has to
    // fall back to memory instead of giving no stabiliser.
    auto stabilizer = Source::CreateSequenceStabilizer(asset, true);
    ASSERT_TRUE(stabilizer);
    // Asserted rather than expected, because the checks that follow dereference the result.
    ASSERT_TRUE(stabilizer->AsSequence());
    // The feed count equals the number of samples in the trailer, so none was lost on the way
    // through the byte ranges.
    EXPECT_EQ(stabilizer->AsSequence()->GetLastFeedCount(), static_cast<int64_t>(result.trailers[0].gyro.size()));
    EXPECT_FALSE(stabilizer->AsSequence()->GetBackwardPass());
    // The clip lasts 0.5 s; a loaded end beyond 0.4 shows that the samples reach close to its end
    // without fixing the exact time of the last one.
    EXPECT_GT(stabilizer->AsSequence()->GetLoadedEnd(), 0.4);

    // A photo over HTTP: its Exif data is read from the bytes fetched once.
    FootageResult photo;
    ASSERT_TRUE(generator.MakePhoto(File("httpphoto"), &photo, &error)) << error;
    server.Serve("/photo.velp", vel_testing::ReadFileBytes(photo.files[0]));
    ImageAsset image(server.Url("/photo.velp"));
    ASSERT_TRUE(image.Load(0x1031d));
    EXPECT_EQ(image.GetOffset(), photo.offsetText);
    EXPECT_EQ(image.GetWidth(), 128);
    EXPECT_EQ(image.GetHeight(), 64);
    // Either kind of stabiliser satisfies this: CreateStabilizer may use the photo's samples or
    // level it by its single reading.
    EXPECT_TRUE(Source::CreateStabilizer(image));
}

// Changes one key, removes another and leaves a third alone, then checks all three in a second
// asset, for both trailer versions.
TEST_F(SmallClip, SaveMetadataRewritesTheTrailer) {
    const std::string offset = vel_testing::SampleOffsetText("Velmora Arc2", 64, 32);
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        const std::string path = File("save" + std::to_string(version) + ".velv");
        vel_testing::CopyWithTrailer(Clip("30"), path,
                                     Metadata({{key::kOffset, MetadataValue(offset)},
                                               {key::kCameraType, MetadataValue("Velmora Arc2")},
                                               {key::kFwVersion, MetadataValue("v1.0.0")}}),
                                     version);
        {
            // The block ends this asset's life before the file is opened again, so the values
            // checked below can come only from what was saved.
            VideoAsset asset(path);
            ASSERT_TRUE(asset.Load(0x1));
            asset.SetMetadata(key::kFwVersion, MetadataValue("v2.0.0"));
            asset.RemoveMetadata(key::kOffset, Asset::kMetadata);
            asset.SaveMetadata();
        }
        VideoAsset again(path);
        ASSERT_TRUE(again.Load(0x11d));
        // Saving keeps the trailer's version: a version 2 file is not turned into version 3.
        EXPECT_EQ(again.GetTrailerVersion(), version);
        EXPECT_EQ(again.MetadataText(key::kFwVersion), "v2.0.0");
        // A removed offset reads as empty text, not as an error.
        EXPECT_EQ(again.GetOffset(), "");
        EXPECT_EQ(again.MetadataText(key::kCameraType), "Velmora Arc2");
        EXPECT_EQ(again.GetWidth(), 64);  // the pictures are untouched
    }
}

// Covers the two places VideoAsset searches when there is no trailer: the description, as plain or
// base64 text, and the first subtitle packet. The other rows have neither and must still load.
TEST_F(SmallClip, TrailerlessMp4Variants) {
    const std::vector<std::vector<double>> lenses = {{470.5, 480.25, 479.75, 0.0, 0.0, 0.2},
                                                     {468.0, 1438.5, 481.0, 0.6, -0.4, 0.25}};
    // The twelve values in the middle are those of the two lenses above. The base64 and subtitle
    // rows get this text rebuilt from numbers, so it has to match down to the trailing zeros, as
    // in 470.500.
    const std::string offset =
        "2_470.500_480.250_479.750_0.000_0.000_0.200_468.000_1438.500_481.000_0.600_-0.400_0.250_1920_960_2308";
    const std::string base64 = knife::Base64Encode(offset.data(), static_cast<unsigned>(offset.size()));
    vel_testing::MakeClip(File("desc.mp4"), "30", 0.2, offset);
    vel_testing::MakeClip(File("desc64.mp4"), "30", 0.2, base64);
    vel_testing::MakeClip(File("other.mp4"), "30", 0.2, "a holiday clip");
    auto subtitled = [&](const std::string& name, size_t size, const std::string& serial) {
        // These are the two bytes ParseMicaV1Offset skips. `size` counts them, so a packet of 160
        // carries a record of 158, and the sizes 159 and 160 lie on either side of the smallest
        // packet accepted.
        std::vector<uint8_t> packet(2, 0);
        const std::vector<uint8_t> record = vel_testing::MicaV1Record(1920, 960, 2308, lenses, size - 2, serial, 160);
        packet.insert(packet.end(), record.begin(), record.end());
        vel_testing::AddSubtitlePacket(Clip("30"), File(name), packet);
        return File(name);
    };
    // The subtitled files are written while this table is being built, so all of them exist before
    // the loop starts.
    struct Row {
        std::string path;
        std::string offset;
        std::string serial;
        bool sizeWarning;
    } rows[] = {
        {File("desc.mp4"), offset, "", false},
        {File("desc64.mp4"), offset, "", false},
        {File("other.mp4"), "", "", false},
        {subtitled("sub159.mp4", 159, ""), "", "", true},
        {subtitled("sub160.mp4", 160, ""), offset, "", false},
        {subtitled("sub200.mp4", 200, "MICA0042"), offset, "MICA0042", false},
        {Clip("30"), "", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        VideoAsset asset(r.path);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(asset.Load(0x11d));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("first subtitle pkt size not correct") != std::string::npos, r.sizeWarning);
        EXPECT_EQ(asset.GetOffset(), r.offset);
        EXPECT_EQ(asset.MetadataText(key::kSerialNumber), r.serial);
        EXPECT_EQ(asset.GetCamera(), nullptr);
        // With neither a camera type nor a camera name, the recovered offset alone decides whether
        // this is a camera file.
        EXPECT_EQ(asset.IsVelFormat(), !r.offset.empty());
        // The rows with an offset do count as camera files, but their clips run at 30 fps, below
        // the 90 that bullet time needs.
        EXPECT_FALSE(asset.IsBulletTime());
        EXPECT_FALSE(asset.GetTimelapseRawData(false));
        EXPECT_FALSE(asset.GetGyroRawData(false));
        EXPECT_EQ(asset.GetWidth(), 64);
    }
}

// Checks what comes from the container rather than from a trailer: projection, size, rate and
// duration, also for streams without a header, without video, or that are no media at all.
TEST_F(SmallClip, ContainerFacts) {
    VideoAsset spherical(vel_testing::TestMediaPath(vel_testing::TestMedia::kSpherical));
    ASSERT_TRUE(spherical.Load(0x11d));
    EXPECT_TRUE(spherical.IsEquirectangular());
    EXPECT_FALSE(spherical.IsVelFormat());
    VideoAsset plain(vel_testing::TestMediaPath(vel_testing::TestMedia::kH264));
    ASSERT_TRUE(plain.Load(0x11d));
    EXPECT_FALSE(plain.IsEquirectangular());
    EXPECT_EQ(plain.GetWidth(), 320);
    EXPECT_EQ(plain.GetHeight(), 240);
    EXPECT_DOUBLE_EQ(plain.GetFrameRate(), 30.0);
    // The container's length need not be an exact multiple of the frame time, hence the tolerance.
    EXPECT_NEAR(plain.GetDurationSeconds(), 4.0, 0.05);
    // A stream without a container's header still answers, from its first pictures.
    VideoAsset annexB(vel_testing::TestMediaPath(vel_testing::TestMedia::kAnnexB));
    ASSERT_TRUE(annexB.Load(0x11d));
    EXPECT_EQ(annexB.GetWidth(), 320);
    EXPECT_EQ(annexB.GetHeight(), 240);
    EXPECT_GT(annexB.GetFrameRate(), 0.0);

    VideoAsset audio(vel_testing::TestMediaPath(vel_testing::TestMedia::kMonoAudio));
    // A file without video still loads: its header cannot answer for a picture, so Load goes on to
    // the full open, and that succeeds. Size and rate are then 0.
    ASSERT_TRUE(audio.Load(0x11d));
    EXPECT_EQ(audio.GetWidth(), 0);
    EXPECT_EQ(audio.GetHeight(), 0);
    EXPECT_EQ(audio.GetFrameRate(), 0.0);
    // The demuxer reports -1 ms when there is no video, and GetDurationSeconds divides that by
    // 1000 like any other value, so its result can be negative.
    EXPECT_DOUBLE_EQ(audio.GetDurationSeconds(), -0.001);

    VideoAsset notMedia(vel_testing::WriteCacheFile("not-media.mp4", "plain text, not a container"));
    EXPECT_FALSE(notMedia.Load(0x11d));
    // A failed Load leaves the asset usable: the size is 0 and nothing throws.
    EXPECT_EQ(notMedia.GetWidth(), 0);

    // Bullet time: the camera's own files only; "sub_media_type" first, else 90 fps and above.
    const std::string offset = vel_testing::SampleOffsetText("Velmora ARC", 64, 32);
    // 90000/1001 is about 89.91 fps, just under the limit of 90, so the comparison must not round
    // the rate up. The typed rows contradict their frame rates on purpose, to show that the stated
    // type wins.
    struct Row {
        std::string clip;
        std::string name;
        int subMediaType;  // -1: absent
        bool bullet;
    } rows[] = {
        {"100", "b100.velv", -1, true},   {"90000/1001", "b89.velv", -1, false}, {"100", "b100typed.velv", 0, false},
        {"30", "b30typed.velv", 1, true}, {"100", "b100.mp4", -1, false},  // trailer without offset: not a camera file
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TrailerContent t = Metadata({{key::kCameraType, MetadataValue("Velmora ARC")}});
        if (r.name.find(".velv") != std::string::npos) t.metadata[key::kOffset] = MetadataValue(offset);
        // Zero is a real type that rules bullet time out, so only a negative number leaves the key
        // away.
        if (r.subMediaType >= 0) t.metadata[key::kSubMediaType] = MetadataValue(int32_t(r.subMediaType));
        vel_testing::CopyWithTrailer(Clip(r.clip), File(r.name), t, 3);
        VideoAsset asset(File(r.name));
        ASSERT_TRUE(asset.Load(0x11d));
        EXPECT_EQ(asset.IsBulletTime(), r.bullet);
    }
}

// One JPEG: `edit` changes its Exif and XMP data before it is written, and the other fields are
// what the asset must then report. gyroValues holds three accelerations followed by three
// gyroscope values and is read only when `gyro` is set.
struct JpegRow {
    const char* name;
    std::function<void(Exiv2::ExifData&, Exiv2::XmpData&)> edit;
    std::string offset;
    const VelmoCamera* camera;
    bool gyro;
    double gyroValues[6];
    int width;
    int height;
    bool equirectangular;
};

// Wraps raw bytes as an Exif value of undefined type. The length comes from the string's size and
// not from a terminator, so zero bytes inside the record survive.
Exiv2::DataValue Bytes(const std::string& bytes) {
    Exiv2::DataValue v(Exiv2::undefined);
    v.read(reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()), Exiv2::littleEndian);
    return v;
}

TEST(ImageAssetFiles, JpegVariants) {
    // Exiv2 rejects an XMP key whose prefix it does not know, so the prefix is registered before
    // any row uses it.
    Exiv2::XmpProperties::registerNs("http://ns.google.com/photos/1.0/panorama/", "GPano");
    const std::string offset = vel_testing::SampleOffsetText("Velmora Arc2", 256, 128);
    const std::string b64 = knife::Base64Encode(offset.data(), static_cast<unsigned>(offset.size()));
    const std::vector<std::vector<double>> lenses = {{470.5, 480.25, 479.75, 0.0, 0.0, 0.2},
                                                     {468.0, 1438.5, 481.0, 0.6, -0.4, 0.25}};
    const std::string micaOffset =
        "2_470.500_480.250_479.750_0.000_0.000_0.200_468.000_1438.500_481.000_0.600_-0.400_0.250_1920_960_1026";
    std::vector<uint8_t> record = vel_testing::MicaV1Record(1920, 960, 1026, lenses, 160);
    // The record read from the start of the maker note, its marker after other bytes.
    std::memcpy(record.data() + 3, "VELMOv1", 7);
    // Copied only after the marker has been put into the record; a change made to the record later
    // would not reach the row.
    const std::string marker(record.begin(), record.end());
    const VelmoCamera* arc2 = VelmoCamera::CameraByName("Velmora Arc2");
    // The place of the offset decides the camera. The same Arc2 offset gives no camera as plain
    // text in the model field, "Velmora 4K" there as base64, and the Arc2 itself in tag 0x927c.
    // That tag may add six numbers as a gyroscope reading; with five, or one that does not parse,
    // the reading is dropped whole while offset and camera stay.
    const JpegRow rows[] = {
        {"plain", [](Exiv2::ExifData&, Exiv2::XmpData&) {}, "", nullptr, false, {}, 256, 128, false},
        {"model offset",
         [&](Exiv2::ExifData& e, Exiv2::XmpData&) { e["Exif.Image.Model"] = offset; },
         offset,
         nullptr,
         false,
         {},
         256,
         128,
         false},
        {"model base64",
         [&](Exiv2::ExifData& e, Exiv2::XmpData&) { e["Exif.Image.Model"] = b64; },
         offset,
         VelmoCamera::CameraByName("Velmora 4K"),
         false,
         {},
         256,
         128,
         false},
        {"maker note marker",
         [&](Exiv2::ExifData& e, Exiv2::XmpData&) {
             // The cast to a const reference makes it possible to take the temporary's address.
             // The temporary lives until the end of the statement, and add copies the value before
             // that.
             e.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &static_cast<const Exiv2::Value&>(Bytes(marker)));
         },
         micaOffset,
         VelmoCamera::CameraByName("Velmora Mica"),
         true,
         {0, 0, 0, 0, 0, 0},
         256,
         128,
         false},
        {"maker note of 8 bytes",
         [&](Exiv2::ExifData& e, Exiv2::XmpData&) {
             // The explicit length keeps the closing zero as the eighth byte. The marker is
             // present but no record follows it, so the row expects no offset, camera or reading.
             e.add(Exiv2::ExifKey("Exif.Photo.MakerNote"),
                   &static_cast<const Exiv2::Value&>(Bytes(std::string("VELMOv1\0", 8))));
         },
         "",
         nullptr,
         false,
         {},
         256,
         128,
         false},
        {"tag 0x927c six numbers",
         [&](Exiv2::ExifData& e, Exiv2::XmpData&) { e["Exif.Image.0x927c"] = offset + " 1.5_2_3_4_5_6"; },
         offset,
         arc2,
         true,
         {1.5, 2, 3, 4, 5, 6},
         256,
         128,
         false},
        {"tag 0x927c five numbers",
         [&](Exiv2::ExifData& e, Exiv2::XmpData&) { e["Exif.Image.0x927c"] = offset + " 1.5_2_3_4_5"; },
         offset,
         arc2,
         false,
         {},
         256,
         128,
         false},
        {"tag 0x927c bad piece",
         [&](Exiv2::ExifData& e, Exiv2::XmpData&) { e["Exif.Image.0x927c"] = offset + " 1.5_2_x_4_5_6"; },
         offset,
         arc2,
         false,
         {},
         256,
         128,
         false},
        {"orientation 6",
         [](Exiv2::ExifData& e, Exiv2::XmpData&) { e["Exif.Image.Orientation"] = uint16_t(6); },
         "",
         nullptr,
         false,
         {},
         128,
         256,
         false},
        {"orientation 3",
         [](Exiv2::ExifData& e, Exiv2::XmpData&) { e["Exif.Image.Orientation"] = uint16_t(3); },
         "",
         nullptr,
         false,
         {},
         256,
         128,
         false},
        {"gpano",
         [](Exiv2::ExifData&, Exiv2::XmpData& x) { x["Xmp.GPano.ProjectionType"] = "equirectangular"; },
         "",
         nullptr,
         false,
         {},
         256,
         128,
         true},
        {"gpano case",
         [](Exiv2::ExifData&, Exiv2::XmpData& x) { x["Xmp.GPano.ProjectionType"] = "Equirectangular"; },
         "",
         nullptr,
         false,
         {},
         256,
         128,
         false},
        {"gpano on a camera photo",
         [&](Exiv2::ExifData& e, Exiv2::XmpData& x) {
             // With an offset present the photo counts as the camera's own and is not
             // equirectangular, whatever its XMP data claims.
             e["Exif.Image.Model"] = offset;
             x["Xmp.GPano.ProjectionType"] = "equirectangular";
         },
         offset,
         nullptr,
         false,
         {},
         256,
         128,
         false},
    };
    vel_testing::TempDir dir;
    for (const JpegRow& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = dir.File(std::string(r.name) + ".jpg");
        vel_testing::WriteJpeg(path, r.edit);
        ImageAsset asset(path);
        ASSERT_TRUE(asset.Load(0x1));
        // No trailer: the Exif data is opened for the camera metadata.
        EXPECT_EQ(asset.GetLoaded() & 0x301, 0x301);
        EXPECT_EQ(asset.GetOffset(), r.offset);
        EXPECT_EQ(asset.GetCamera(), r.camera);
        // Orientation 6 turns the picture by a quarter, so 256 by 128 is reported as 128 by 256.
        // Orientation 3 turns it by half and leaves the size as it is.
        EXPECT_EQ(asset.GetWidth(), r.width);
        EXPECT_EQ(asset.GetHeight(), r.height);
        testing::internal::CaptureStderr();
        EXPECT_EQ(asset.IsVelFormat(), !r.offset.empty());
        EXPECT_EQ(asset.IsEquirectangular(), r.equirectangular);
        const std::string err = testing::internal::GetCapturedStderr();
        // Every file here ends in ".jpg", so a row passes as a camera file only through its
        // offset, and each such row has to warn.
        EXPECT_EQ(err.find("FileMetaParser: file ") != std::string::npos, !r.offset.empty());
        EXPECT_EQ(asset.HasMetadata("gyro", Asset::kMetadata), r.gyro);
        if (r.gyro) {
            const RawGyroItem item = asset.GetMetadata("gyro").As<RawGyroItem>();
            // A reading from Exif data has no timestamp of its own and gets time 0.
            EXPECT_EQ(item.time, 0);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(item.accel[i], r.gyroValues[i]);
                // The gyroscope half starts at index 3: "1.5_2_3_4_5_6" gives accelerations 1.5,
                // 2, 3 and gyroscope values 4, 5, 6.
                EXPECT_EQ(item.gyro[i], r.gyroValues[3 + i]);
            }
        }
    }

    // Exif and XMP keys, then removal in memory.
    const std::string path = dir.File("keys.jpg");
    vel_testing::WriteJpeg(path, [](Exiv2::ExifData& e, Exiv2::XmpData& x) {
        e["Exif.Image.Orientation"] = uint16_t(6);
        x["Xmp.GPano.ProjectionType"] = "equirectangular";
    });
    ImageAsset keys(path);
    EXPECT_EQ(keys.GetWidth(), 0);  // nothing read yet
    ASSERT_TRUE(keys.Load(0x1031d));
    EXPECT_TRUE(keys.HasMetadata("Exif.Image.Orientation", Asset::kExif));
    EXPECT_FALSE(keys.HasMetadata("Exif.Image.Orientation", Asset::kXmp));
    EXPECT_TRUE(keys.HasMetadata("Xmp.GPano.ProjectionType", Asset::kXmp));
    // Text that is no valid key has to answer false, although Exiv2's key classes throw on it.
    EXPECT_FALSE(keys.HasMetadata("not a key", Asset::kExif | Asset::kXmp));
    keys.RemoveMetadata("Exif.Image.Orientation", Asset::kExif);
    EXPECT_FALSE(keys.HasMetadata("Exif.Image.Orientation", Asset::kExif));
    // The size is worked out from the Exif data in memory at each call: with orientation 6
    // removed, the width goes from 128 back to 256.
    EXPECT_EQ(keys.GetWidth(), 256);

    // Not a picture: a warning and a failed load, nothing thrown.
    const std::string text = dir.File("text.jpg");
    vel_testing::WriteFileBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
    ImageAsset bad(text);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bad.Load(0x1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("image open failed... "), std::string::npos);
    EXPECT_EQ(bad.GetWidth(), 0);

    // A photo given as bytes.
    ImageAsset bytes(vel_testing::ReadFileBytes(path));
    ASSERT_TRUE(bytes.Load(0x1));
    EXPECT_EQ(bytes.GetWidth(), 128);
    EXPECT_TRUE(bytes.LoadContent());
}

}  // namespace
}  // namespace kelrender
