/*
 * Tests the velmedia helpers that turn an opened path into its source files, recognise video
 * names, place the log file and pick the offset text for rendering. The path tests work on tiny
 * placeholder files in temporary folders and compare both the returned strings and the captured
 * log. The offset tests copy short clips with a metadata trailer, load them as assets and compare
 * the result with vel::convertOffset output. Those clips are made once per suite and shared, while
 * each test writes its own copies under separate names.
 */
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SourceTestFiles.h"
#include "Source/ImageAsset.h"
#include "Source/VideoAsset.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "VelMediaTestUtil.h"
#include "calibration/OffsetConversion.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/metadata_value.h"
#include "footage/FootageNames.h"
#include "velmedia_util.h"

namespace velmedia {
namespace {

namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;
using vel_testing::CaptureAll;
using vel_testing::CountOf;

// The temporary stream closes at the end of the statement, so the file is on disk when this
// returns. An existing file is cut back to one byte.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(SourceUrls, TwoFileRecordingListsLensZeroFirstFromEitherFile) {
    vel_testing::TempDir dir;
    const auto names = vel_testing::FootageFileNames(vel_testing::FootageKind::kVideo, vel_testing::NameStyle::kCamera,
                                                     2, 1767268800000, 7);
    ASSERT_EQ(names.size(), 2u);
    const std::string lens0 = dir.File(names[0]);
    const std::string lens1 = dir.File(names[1]);
    Touch(lens0);
    Touch(lens1);
    // One capture spans both lookups, so the zero count below holds for opening either lens's
    // file.
    std::string log = CaptureAll([&] {
        EXPECT_EQ(ResolveSourceUrls(lens0), (std::vector<std::string>{lens0, lens1}));
        EXPECT_EQ(ResolveSourceUrls(lens1), (std::vector<std::string>{lens0, lens1}));
    });
    EXPECT_EQ(CountOf(log, "failed to retrive"), 0) << log;

    // The spelling of the opened path is kept, separators included; photos pair up the same way.
    const std::string folder = dir.path().string();
    // The expected companion carries the same double separator. A lookup that normalised the
    // folder would find the right file and still fail here, since the results are compared as
    // text.
    const std::string doubled = folder + "//" + names[1];
    EXPECT_EQ(ResolveSourceUrls(doubled), (std::vector<std::string>{folder + "//" + names[0], doubled}));
    const auto photos = vel_testing::FootageFileNames(vel_testing::FootageKind::kPhoto, vel_testing::NameStyle::kCamera,
                                                      2, 1767268800000, 7);
    Touch(dir.File(photos[0]));
    Touch(dir.File(photos[1]));
    EXPECT_EQ(ResolveSourceUrls(dir.File(photos[1])),
              (std::vector<std::string>{dir.File(photos[0]), dir.File(photos[1])}));
}

// Covers names with a missing companion, names that are never paired, and one odd name that does
// still pair. A name is split at underscores: VID, 20260101, 120000, 00 and 001.velv make five
// parts, and the fourth is the one that differs between companions (00 and 10).
TEST(SourceUrls, PathsWithoutCompanionGiveThePathAlone) {
    vel_testing::TempDir dir;
    struct Case {
        std::string name;       // the opened file
        std::string companion;  // made too, when not empty
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"VID_20260101_120000_00_001.velv", "", {"VID_20260101_120000_00_001.velv"}},
        {"VID_20260101_120000_10_001.velv", "", {"VID_20260101_120000_10_001.velv"}},
        // Four parts: never looked up, even with a file of the companion's name beside it.
        {"VID_20260101_00_001.velv", "VID_20260101_10_001.velv", {"VID_20260101_00_001.velv"}},
        {"VID_20260101_120000_01_001.velv", "VID_20260101_120000_10_001.velv", {"VID_20260101_120000_01_001.velv"}},
        // Consecutive separators give an empty part: still five parts.
        {"VID__120000_00_001.velv", "VID__120000_10_001.velv", {"VID__120000_00_001.velv", "VID__120000_10_001.velv"}},
    };
    for (const Case& c : cases) {
        // Each row needs an empty folder. The first row leaves the 00 file behind, which is the
        // companion of the second row's 10 file, so without this the second row would get two
        // paths instead of one.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        Touch(dir.File(c.name));
        if (!c.companion.empty()) Touch(dir.File(c.companion));
        std::vector<std::string> expected;
        for (const std::string& name : c.expected) expected.push_back(dir.File(name));
        std::vector<std::string> urls;
        const std::string log = CaptureAll([&] { urls = ResolveSourceUrls(dir.File(c.name)); });
        EXPECT_EQ(urls, expected) << c.name;
        // A companion that is not there is an ordinary case and must leave no log line at all.
        EXPECT_EQ(log, "") << c.name;
    }
}

TEST(SourceUrls, UnparsablePathsAreLoggedOnceAndEmptyGivesNothing) {
    // The first path has no folder separator and the second has nothing after its last one, so
    // neither yields a file name. Both come back unchanged as the only entry.
    for (const std::string path : {"VID_20260101_120000_00_001.velv", "/media/card/"}) {
        std::vector<std::string> urls;
        const std::string log = CaptureAll([&] { urls = ResolveSourceUrls(path); });
        EXPECT_EQ(urls, std::vector<std::string>{path});
        // The two counts belong together: one error mark in the whole log, and one message that
        // names this path.
        EXPECT_EQ(CountOf(log, " E "), 1) << log;
        EXPECT_EQ(CountOf(log, "failed to retrive filename from url:" + path), 1) << log;
    }
    // Starts with an entry so that the empty result must come from the call and not from the
    // initial value.
    std::vector<std::string> urls{"x"};
    const std::string log = CaptureAll([&] { urls = ResolveSourceUrls(""); });
    EXPECT_TRUE(urls.empty());
    EXPECT_EQ(log, "");
}

TEST(SourceName, OnlyLowerCaseVideoExtensionsAfterANameAreVideos) {
    // At least one character has to stand before the extension, and a slash counts: "/.mp4" is
    // accepted while ".mp4" is not. The match is on the exact end of the path, so a trailing
    // space, a further extension or a missing dot rejects it.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"/card/VID_20260101_120000_00_001.velv", true},
        {"clip.mp4", true},
        {"/.mp4", true},
        {"a.velv", true},
        {".mp4", false},
        {".velv", false},
        {"clip.MP4", false},
        {"clip.VELV", false},
        {"IMG_20260101_120000_00_001.velp", false},
        {"clip.mp4.jpg", false},
        {"clip.mp4 ", false},
        {"clipmp4", false},
    };
    for (const auto& [path, video] : cases) EXPECT_EQ(IsSupportedSourceName(path), video) << '"' << path << '"';
}

TEST(LogFile, LivesInTheVelmoraFolderOfTheHomeFolder) {
    vel_testing::TempDir home;
    const char* old = std::getenv("HOME");
    // Copied before setenv, because changing the variable may invalidate the pointer that getenv
    // returned.
    const std::string saved = old ? old : "";
    setenv("HOME", home.path().c_str(), 1);
    const std::string path = LogFilePath();
    if (old) setenv("HOME", saved.c_str(), 1);
    EXPECT_EQ(path, home.File("velmora/velplugin.log"));
    // Asking for the path creates the folder, but the log file itself must not exist yet.
    EXPECT_TRUE(std::filesystem::is_directory(home.File("velmora")));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Two 3040-high lenses side by side: both crop conversions change every number.
std::string Offset() {
    return "2_1500.000_1520.000_1520.000_0.000_0.000_0.000_1500.000_4560.000_1520.000_0.500_0.000_0.000_6080_3040_"
           "2323";
}

// The expected text comes from the conversion function itself, so these tests check which code is
// picked and not the arithmetic behind it.
std::string Converted(unsigned int code) {
    std::string out;
    vel::convertOffset(Offset(), out, code);
    return out;
}

// Holds the source clips for all offset tests. They differ in frame rate, the one clip property
// that the table below varies.
class RenderOffset : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new vel_testing::TempDir();
        for (const char* fps : {"30", "100", "999/10"}) {
            // The rate 999/10 contains a slash and cannot be part of a file name, so it is stored
            // as c99.9.mp4; the others become c30.mp4 and c100.mp4.
            const std::string name = std::string("c") + (fps[0] == '9' ? "99.9" : fps) + ".mp4";
            vel_testing::MakeClip(dir_->File(name), fps, 0.2);
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Builds the metadata for one copy. An absent crop or a null firmware leaves the entry out
    // altogether, which is a different case from an empty firmware string.
    static vel_testing::TrailerContent Content(const std::optional<std::vector<int32_t>>& crop, const char* firmware) {
        vel_testing::TrailerContent t;
        t.metadata[key::kCameraType] = MetadataValue("Velmora Arc2");
        t.metadata[key::kOffset] = MetadataValue(Offset());
        // The file's crop record has four values; shorter entries only come from other writers,
        // so those are put into the loaded store (Load below).
        if (crop && crop->size() >= 4) {
            // The entry holds the raw bytes of the integers, so four values make 16 bytes.
            t.metadata[key::kWindowCropInfo] = MetadataValue(crop->data(), crop->size() * sizeof(int32_t));
        }
        if (firmware) t.metadata[key::kFwVersion] = MetadataValue(firmware);
        return t;
    }

    static std::shared_ptr<kelrender::VideoAsset> Load(const std::string& path,
                                                       const std::optional<std::vector<int32_t>>& crop) {
        auto asset = std::make_shared<kelrender::VideoAsset>(path);
        // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
        // returning void.
        EXPECT_TRUE(asset->Load(0x1021D)) << path;
        if (crop && crop->size() < 4) {
            asset->SetMetadata(key::kWindowCropInfo, MetadataValue(crop->data(), crop->size() * sizeof(int32_t)));
        }
        return asset;
    }

    static inline vel_testing::TempDir* dir_ = nullptr;
};

TEST_F(RenderOffset, CropEntryFrameRateAndFirmwarePickTheConversion) {
    // The three texts must differ from each other, or a row could pass although the wrong code was
    // chosen.
    ASSERT_NE(Converted(8), Offset());
    ASSERT_NE(Converted(10), Offset());
    ASSERT_NE(Converted(8), Converted(10));
    using Crop = std::optional<std::vector<int32_t>>;
    const Crop none;
    // Matches neither crop pair, so rows using it depend on frame rate and firmware alone.
    const Crop other = std::vector<int32_t>{1920, 0, 1080, 0};
    struct Case {
        const char* clip;
        Crop crop;
        const char* firmware;  // null: no entry
        int code;              // -1: unchanged
    };
    // Only the first and third crop values count: 1520, 7, 1504, 9 still selects 8. A rate of 100
    // wins over everything else, as the second row gives 8 although its crop and firmware would
    // each give 10 at 30 fps. Firmware parts compare as numbers: 1.20.0 is above 1.13.1 and
    // converts, while 1.2.0 is below and does not, though text order would put it above.
    const std::vector<Case> cases = {
        {"c100.mp4", other, "v1.0.0", 8},
        {"c100.mp4", std::vector<int32_t>{3040, 0, 2880, 0}, "v1.13.1", 8},
        {"c99.9.mp4", other, nullptr, -1},
        {"c30.mp4", std::vector<int32_t>{1520, 7, 1504, 9}, nullptr, 8},
        {"c30.mp4", std::vector<int32_t>{3040, 0, 2880, 0}, "v1.0.0", 10},
        {"c30.mp4", other, "v1.13.1", 10},
        {"c30.mp4", other, "v1.20.0", 10},
        {"c30.mp4", other, "v1.13", -1},
        {"c30.mp4", other, "v1.2.0", -1},
        {"c30.mp4", other, "", -1},
        // Shorter than 12 bytes: the third value reads as 0, so no pair matches...
        {"c30.mp4", std::vector<int32_t>{1520, 1504}, nullptr, -1},
        {"c30.mp4", std::vector<int32_t>{3040, 2880}, "v1.0.0", -1},
        // ...but the frame rate or the firmware still select.
        {"c100.mp4", std::vector<int32_t>{1520}, nullptr, 8},
        {"c30.mp4", std::vector<int32_t>{1520, 1504}, "v1.13.1", 10},
        // Without a crop entry nothing converts.
        {"c100.mp4", none, nullptr, -1},
        {"c30.mp4", none, "v1.13.1", -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every row gets its own file. The counter has already moved on when a failure is printed,
        // hence n - 1 in the message.
        const std::string path = dir_->File("case" + std::to_string(n++) + ".velv");
        vel_testing::CopyWithTrailer(dir_->File(c.clip), path, Content(c.crop, c.firmware), 3);
        auto asset = Load(path, c.crop);
        const std::string expected = c.code < 0 ? Offset() : Converted(static_cast<unsigned>(c.code));
        EXPECT_EQ(ResolveRenderOffset(Offset(), asset), expected)
            << c.clip << " firmware " << (c.firmware ? c.firmware : "(none)") << " row " << n - 1;
    }
}

TEST_F(RenderOffset, PhotosEmptyOffsetsAndMissingAssetsAreNotConverted) {
    const std::string photo = dir_->File("photo.velp");
    // This crop and this firmware would each convert a 30 fps video, so an unchanged offset can
    // only be due to the asset being a photo.
    vel_testing::CopyWithTrailer(vel_testing::TestMediaPath(vel_testing::TestMedia::kStillJpeg), photo,
                                 Content(std::vector<int32_t>{1520, 0, 1504, 0}, "v1.13.1"), 3);
    auto image = std::make_shared<kelrender::ImageAsset>(photo);
    ASSERT_TRUE(image->Load(0x11D));
    // Proves that the crop entry was really read. Without one nothing converts anyway, and the
    // next check would pass for the wrong reason.
    ASSERT_TRUE(image->HasMetadata("window_crop_info", kelrender::Asset::kMetadata));
    EXPECT_EQ(ResolveRenderOffset(Offset(), image), Offset());
    EXPECT_EQ(ResolveRenderOffset(Offset(), nullptr), Offset());

    const std::string video = dir_->File("cropped.velv");
    // The same crop pair selects code 8 for this clip in the table above, so here only the empty
    // offset text prevents a conversion.
    vel_testing::CopyWithTrailer(dir_->File("c30.mp4"), video, Content(std::vector<int32_t>{1520, 0, 1504, 0}, nullptr),
                                 3);
    auto asset = std::make_shared<kelrender::VideoAsset>(video);
    ASSERT_TRUE(asset->Load(0x1021D));
    EXPECT_EQ(ResolveRenderOffset("", asset), "");
}

}  // namespace
}  // namespace velmedia
