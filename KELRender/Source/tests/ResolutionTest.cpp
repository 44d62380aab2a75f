/*
 * Checks how Source turns the metadata of a media file into the lens offset string and the render
 * model type used for drawing. Short clips are made once for the suite; table rows then write
 * their metadata into a copy of one, load it and resolve it. A recording converter shows which
 * rescale modes were requested, since several modes leave the string unchanged. Separate tests
 * cover the basic converter and the firmware version comparison that these results build on.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CameraModel/FisheyeModel.h"
#include "SourceTestFiles.h"
#include "Source/ImageAsset.h"
#include "Source/OffsetConverter.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/metadata_value.h"

namespace kelrender {
namespace {

namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;

// Two 3040-high lenses, so that the crop-window rescale halves every number.
std::string Offset(int lensCode, int width = 6080, int height = 3040, double radius = 1500) {
    char text[512];
    // Radius, width, height and lens code vary; the centres are fixed. The second lens has its
    // centre x at 3040 + 1520 = 4560, in the right half of a picture 6080 wide.
    std::snprintf(text, sizeof(text),
                  "2_%.3f_1520.000_1520.000_0.000_0.000_0.000_%.3f_4560.000_1520.000_0.500_0.000_0.000_%d_%d_%d",
                  radius, radius, width, height, lensCode);
    return text;
}

// The first factor fills the upper byte of the code and the second number the lower one: 9 * 256 +
// 19 = 2323 and 5 * 256 + 13 = 1293, the last numbers of the expected strings below.
constexpr int kArc2 = 9 * 256 + 19;
constexpr int kArc = 5 * 256 + 13;
constexpr int kArcWaterproof = 5 * 256 + 17;
constexpr int kKite = 4 * 256 + 32;

// Passes every conversion to the basic converter and remembers the modes asked for.
class RecordingConverter : public OffsetConverter {
public:
    std::string Convert(const std::string& offset, int mode) override {
        // Recorded before converting, so a mode still counts when its conversion fails and returns
        // an empty string.
        modes.push_back(mode);
        return BasicOffsetConverter::Default().Convert(offset, mode);
    }
    std::vector<int> modes;
};

// The clips are shared by the suite, so the directory is static and lives from SetUpTestSuite to
// TearDownTestSuite.
class Resolution : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new vel_testing::TempDir();
        vel_testing::MakeClip(dir_->File("c30.mp4"), "30", 0.2);
        vel_testing::MakeClip(dir_->File("c100.mp4"), "100", 0.2);
        // 90000/1001 is about 89.91 frames per second, a rate close to 100 for which the rows
        // expect other modes than at 100.
        vel_testing::MakeClip(dir_->File("c89.mp4"), "90000/1001", 0.2);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // A copy of the clip of that rate with a version-3 trailer holding the metadata.
    static std::unique_ptr<VideoAsset> Video(const std::string& name, int fps,
                                             const extra_info::MetadataMap& metadata) {
        vel_testing::TrailerContent t;
        t.metadata = metadata;
        // The rate only selects a clip: 100 and 89 have their own, and any other value gets the 30
        // fps clip.
        const std::string clip = dir_->File(fps == 100 ? "c100.mp4" : fps == 89 ? "c89.mp4" : "c30.mp4");
        vel_testing::CopyWithTrailer(clip, dir_->File(name), t, 3);
        auto asset = std::make_unique<VideoAsset>(dir_->File(name));
        // An ASSERT would not compile in a function that returns a value, so after a failed load
        // the asset is still returned and the test goes on.
        EXPECT_TRUE(asset->Load(0x11d));
        return asset;
    }

    static vel_testing::TempDir* dir_;
};
vel_testing::TempDir* Resolution::dir_ = nullptr;

// kShort stands for a crop value that is cut off after two of its four numbers.
enum class Crop { kNone, k1520x1504, k3040x2880, kShort };

struct OffsetRow {
    const char* name;
    const char* camera;
    std::string offset;
    AccessoryOptions accessory;
    const char* firmware;  // null: no "fw_version"
    Crop crop;
    int fps;
    const char* originalOffset;  // null: none
    // The exact sequence of modes asked of the converter; empty means that it must not be called
    // at all.
    std::vector<int> modes;
    std::string expected;
};

TEST_F(Resolution, OffsetByCameraAccessoryFirmwareCropAndFrameRate) {
    const std::string arc2 = Offset(kArc2);
    // Each lens goes from 3040 to 1504 pixels, which is half of 3040 less 8 at either edge. So the
    // radius is 1500 / 2 = 750, the first centre 1520 / 2 - 8 = 752, the second centre x 1504 +
    // 752 = 2256 and the width 2 * 1504 = 3008.
    const std::string arc2Rescaled =
        "2_750.000_752.000_752.000_0.000_0.000_0.000_750.000_2256.000_752.000_0.500_0.000_0.000_3008_1504_2323";
    const std::string arc = Offset(kArc, 3040, 3040);
    // Unlike the arc2 rescale, this keeps radius, centre x and width. Only the height, 3040 to
    // 1520, and the centre y, 1520 to 63.833, change.
    const std::string arcBulletTime =
        "2_1500.000_1520.000_63.833_0.000_0.000_0.000_1500.000_4560.000_63.833_0.500_0.000_0.000_3040_1520_1293";
    const std::string waterproof = Offset(kArcWaterproof, 3040, 3040);
    const std::string kite = Offset(kKite);
    const AccessoryOptions none;
    // The flags are positional: waterproof case, diving case in water, diving case in air. On the
    // arc2 they ask for modes 5, 6 and 7, and on the arc the waterproof case asks for mode 4.
    const AccessoryOptions waterproofCase{true, false, false};
    const AccessoryOptions inWater{false, true, false};
    const AccessoryOptions inAir{false, false, true};
    // For the arc2 without a crop value, firmware v1.13.1 or later asks for mode 8 at 100 fps and
    // mode 10 at the lower rates, while older, unreadable or absent firmware asks for nothing. A
    // complete crop value decides instead of firmware and rate: 1520x1504 gives mode 8 even with
    // v1.12.9 at 30 fps, and 3040x2880 gives mode 10 even with v1.13.1 at 100 fps. Some rows keep
    // a pointer into arc, so that string has to outlive the table.
    const OffsetRow rows[] = {
        {"arc2 v1.12.9 keeps its offset", "Velmora Arc2", arc2, none, "v1.12.9", Crop::kNone, 100, nullptr, {}, arc2},
        {"arc2 v1.13.1 at 100 fps",
         "Velmora Arc2",
         arc2,
         none,
         "v1.13.1",
         Crop::kNone,
         100,
         nullptr,
         {8},
         arc2Rescaled},
        {"arc2 v1.13.1 at 30 fps", "Velmora Arc2", arc2, none, "v1.13.1", Crop::kNone, 30, nullptr, {10}, arc2},
        {"arc2 v1.9.0 is older than v1.13.1",
         "Velmora Arc2",
         arc2,
         none,
         "v1.9.0",
         Crop::kNone,
         100,
         nullptr,
         {},
         arc2},
        {"arc2 v1.20.0 at 100 fps",
         "Velmora Arc2",
         arc2,
         none,
         "v1.20.0",
         Crop::kNone,
         100,
         nullptr,
         {8},
         arc2Rescaled},
        {"arc2 unreadable firmware", "Velmora Arc2", arc2, none, "beta", Crop::kNone, 100, nullptr, {}, arc2},
        {"arc2 without firmware", "Velmora Arc2", arc2, none, nullptr, Crop::kNone, 100, nullptr, {}, arc2},
        {"arc2 at 89.9 fps", "Velmora Arc2", arc2, none, "v1.13.1", Crop::kNone, 89, nullptr, {10}, arc2},
        {"arc2 crop 1520x1504",
         "Velmora Arc2",
         arc2,
         none,
         "v1.12.9",
         Crop::k1520x1504,
         30,
         nullptr,
         {8},
         arc2Rescaled},
        {"arc2 crop 3040x2880", "Velmora Arc2", arc2, none, "v1.13.1", Crop::k3040x2880, 100, nullptr, {10}, arc2},
        {"arc2 short crop value", "Velmora Arc2", arc2, none, "v1.13.1", Crop::kShort, 100, nullptr, {}, arc2},
        {"kite crop 1520x1504", "Velmora KITE", kite, none, nullptr, Crop::k1520x1504, 30, nullptr, {16}, kite},
        {"kite crop 3040x2880", "Velmora KITE", kite, none, nullptr, Crop::k3040x2880, 30, nullptr, {18}, kite},
        {"arc2 waterproof case", "Velmora Arc2", arc2, waterproofCase, nullptr, Crop::kNone, 30, nullptr, {5}, arc2},
        {"arc2 diving case in water", "Velmora Arc2", arc2, inWater, nullptr, Crop::kNone, 30, nullptr, {6}, arc2},
        {"arc2 diving case in air", "Velmora Arc2", arc2, inAir, nullptr, Crop::kNone, 30, nullptr, {7}, arc2},
        {"arc waterproof case", "Velmora ARC", arc, waterproofCase, nullptr, Crop::kNone, 30, nullptr, {4}, arc},
        {"arc bullet time at 100 fps",
         "Velmora ARC",
         arc,
         none,
         nullptr,
         Crop::kNone,
         100,
         nullptr,
         {0},
         arcBulletTime},
        {"arc at 89.9 fps", "Velmora ARC", arc, none, nullptr, Crop::kNone, 89, nullptr, {}, arc},
        {"arc waterproof lens uses original_offset",
         "Velmora ARC",
         waterproof,
         none,
         nullptr,
         Crop::kNone,
         30,
         arc.c_str(),
         {},
         arc},
        {"arc waterproof lens in the waterproof case",
         "Velmora ARC",
         waterproof,
         waterproofCase,
         nullptr,
         Crop::kNone,
         30,
         arc.c_str(),
         {},
         waterproof},
        {"arc waterproof lens without original_offset",
         "Velmora ARC",
         waterproof,
         none,
         nullptr,
         Crop::kNone,
         30,
         nullptr,
         {},
         waterproof},
        // The lens model reads missing numbers as 0: a lens height of 0 cannot be rescaled.
        {"offset without sizes", "Velmora Arc2", "2_1_2_3", none, "v1.13.1", Crop::kNone, 100, nullptr, {8}, ""},
        {"offset that does not parse", "Velmora Arc2", "two_1_2_3", none, "v1.13.1", Crop::kNone, 100, nullptr, {}, ""},
    };
    int n = 0;
    for (const OffsetRow& r : rows) {
        SCOPED_TRACE(r.name);
        extra_info::MetadataMap m;
        m[key::kCameraType] = MetadataValue(r.camera);
        m[key::kOffset] = MetadataValue(r.offset);
        // The key is left out for a null firmware, which is a different case from an unreadable
        // text such as "beta".
        if (r.firmware) m[key::kFwVersion] = MetadataValue(r.firmware);
        // For the waterproof lens code, this offset replaces the stored one when no waterproof
        // case is chosen. With the case, or without this key, the stored offset stays; none of the
        // three rows asks for a conversion.
        if (r.originalOffset) m[key::kOriginalOffset] = MetadataValue(std::string(r.originalOffset));
        if (r.crop != Crop::kNone) {
            // kShort takes the 3040 and 2880 branch, but its numbers do not matter because the
            // value is cut below. The kite answers the two full windows with modes 16 and 18 where
            // the arc2 uses 8 and 10.
            const uint32_t crop[4] = {r.crop == Crop::k1520x1504 ? 1520u : 3040u, 1520u,
                                      r.crop == Crop::k1520x1504 ? 1504u : 2880u, 1504u};
            // The full array is 4 * 4 = 16 bytes, and kShort passes 8 of them. Its row expects no
            // mode, although its firmware and frame rate alone would ask for mode 8.
            m[key::kWindowCropInfo] = MetadataValue(crop, r.crop == Crop::kShort ? 8 : sizeof(crop));
        }
        // The counter gives every row a file of its own.
        auto asset = Video("offset" + std::to_string(n++) + ".velv", r.fps, m);
        // A new converter for each row, so that modes starts empty.
        RecordingConverter converter;
        EXPECT_EQ(Source::ResolveRenderOffset(*asset, converter, r.accessory), r.expected);
        // For modes such as 10 the expected string equals the input, so only this check tells a
        // requested conversion from none.
        EXPECT_EQ(converter.modes, r.modes);
    }

    // A photo is never rescaled for its firmware; a file of another maker has no offset.
    vel_testing::TempDir photos;
    vel_testing::TrailerContent t;
    t.metadata[key::kCameraType] = MetadataValue("Velmora Arc2");
    t.metadata[key::kOffset] = MetadataValue(arc2);
    // The same camera, offset and firmware make a video ask for mode 8 or 10, so the difference
    // below comes from the file being a photo.
    t.metadata[key::kFwVersion] = MetadataValue("v1.13.1");
    vel_testing::CopyWithTrailer(vel_testing::TestMediaPath(vel_testing::TestMedia::kStillJpeg), photos.File("p.velp"),
                                 t, 3);
    ImageAsset photo(photos.File("p.velp"));
    ASSERT_TRUE(photo.Load(0x11d));
    RecordingConverter converter;
    EXPECT_EQ(Source::ResolveRenderOffset(photo, converter, AccessoryOptions{}), arc2);
    // The unchanged offset alone would not prove this, because mode 10 also returns its input.
    EXPECT_TRUE(converter.modes.empty());
    VideoAsset other(vel_testing::TestMediaPath(vel_testing::TestMedia::kH264));
    ASSERT_TRUE(other.Load(0x11d));
    EXPECT_EQ(Source::ResolveRenderOffset(other, converter, AccessoryOptions{}), "");
}

TEST(BasicOffsetConverter, ModesZeroAndEight) {
    BasicOffsetConverter& c = BasicOffsetConverter::Default();
    // Mode 0 on a lens 3040 wide and high with centre y 1520: height 1520, centre y 63.833.
    auto model = FisheyeModel::CreateFromOffset(c.Convert(Offset(kArc, 3040, 3040), 0));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->lenses[0].height, 1520);
    // The offset text carries three decimals and is read back as a float, hence a tolerance rather
    // than equality.
    EXPECT_NEAR(model->lenses[0].centerY, 63.833f, 1e-4f);
    // These modes return the text without parsing it, as "anything" is not an offset. Modes 0 and
    // 8 have to read the numbers and give an empty string when they cannot.
    for (int mode : {4, 5, 6, 7, 10, 16, 18}) EXPECT_EQ(c.Convert("anything", mode), "anything");
    EXPECT_EQ(c.Convert("not an offset", 0), "");
    EXPECT_EQ(c.Convert("not an offset", 8), "");
    // A lens height of 0 cannot be rescaled.
    EXPECT_EQ(c.Convert(Offset(kArc2, 6080, 0), 8), "");
}

TEST(FirmwareVersions, CompareAsDottedNumbers) {
    // Parts compare as numbers, so 9 is below 13 although "1.9" sorts after "1.13" as text. A
    // missing part counts as 0, which makes v1.13 equal to v1.13.0, and the leading v is optional.
    // Empty and unreadable versions rank below real ones, even below v0.0.1.
    struct Row {
        const char* a;
        const char* b;
        int sign;
    } rows[] = {
        {"v1.9.0", "v1.13.1", -1}, {"v1.13.1", "v1.13.1", 0}, {"v1.13.2", "v1.13.1", 1}, {"v2.0", "v1.13.1", 1},
        {"v1.13", "v1.13.0", 0},   {"", "v1.13.1", -1},       {"beta", "v0.0.1", -1},    {"1.14.0", "v1.13.1", 1},
    };
    for (const Row& r : rows) {
        const int got = CompareFirmwareVersions(r.a, r.b);
        // Reduces the result to -1, 0 or 1, so the test depends on its sign and not on its size.
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.a << " vs " << r.b;
    }
}

struct TypeRow {
    const char* name;
    std::string offset;  // empty: none
    bool kiteStatus;
    RenderModelType requested;
    int32_t expected;
    // Whether the result carries a fisheye model. This is separate from the type: a downgrade to
    // PLANE can still carry the model that was parsed.
    bool hasModel;
    // With null, the captured output must not mention a downgrade at all.
    const char* log;  // expected ERROR text, or null
};

TEST_F(Resolution, RenderModelTypeAndItsDowngrades) {
    const std::string good = Offset(kArc2);
    // Lens indexes start at 0, so with the two lenses of the good offset index 1 is the last valid
    // one, and index 2 forces the downgrade.
    RenderModelType dewarp2(RenderModelType::SPHERE_FISHEYE_DEWARP);
    dewarp2.SetLensIndex(2);
    RenderModelType dewarp1(RenderModelType::PLANE_FISHEYE_DEWARP);
    dewarp1.SetLensIndex(1);
    // The leading 1 is the lens count. One lens is not enough for stitching but can still be
    // dewarped, as two rows below show.
    const std::string oneLens = "1_1500.000_1520.000_1520.000_0.000_0.000_0.000_3040_3040_2323";
    // The automatic types become stitching for a usable two-lens offset, or dewarping when the
    // kite status mode is set, and keep their sphere or plane form. An offset that parses but has
    // a zero or missing size falls back to PLANE and keeps its model; one that does not parse
    // leaves no model. A plain PLANE request passes through silently and without a model, even
    // with a good offset.
    const TypeRow rows[] = {
        {"auto", good, false, RenderModelType(RenderModelType::AUTO), RenderModelType::SPHERE_STITCHING, true, nullptr},
        {"plane auto", good, false, RenderModelType(RenderModelType::PLANE_AUTO), RenderModelType::PLANE_STITCHING,
         true, nullptr},
        {"kite status mode", good, true, RenderModelType(RenderModelType::SPHERE_AUTO),
         RenderModelType::SPHERE_FISHEYE_DEWARP, true, nullptr},
        {"kite status mode plane", good, true, RenderModelType(RenderModelType::PLANE_AUTO),
         RenderModelType::PLANE_FISHEYE_DEWARP, true, nullptr},
        {"dewarp of lens 1", good, false, dewarp1, RenderModelType::PLANE_FISHEYE_DEWARP, true, nullptr},
        {"invalid offset", "two_1_2", false, RenderModelType(RenderModelType::PLANE_AUTO), RenderModelType::PLANE,
         false, "down-grade to PLANE from"},
        {"offset without sizes", "2_1_2", false, RenderModelType(RenderModelType::PLANE_AUTO), RenderModelType::PLANE,
         true, "down-grade to PLANE from"},
        {"radius 0", Offset(kArc2, 6080, 3040, 0), false, RenderModelType(RenderModelType::AUTO),
         RenderModelType::PLANE, true, "down-grade to PLANE from"},
        {"height 0", Offset(kArc2, 6080, 0), false, RenderModelType(RenderModelType::AUTO), RenderModelType::PLANE,
         true, "down-grade to PLANE from"},
        {"one lens stitched", oneLens, false, RenderModelType(RenderModelType::SPHERE_STITCHING),
         RenderModelType::PLANE, true, "down-grade to PLANE from"},
        {"one lens dewarped", oneLens, false, RenderModelType(RenderModelType::SPHERE_FISHEYE_DEWARP),
         RenderModelType::SPHERE_FISHEYE_DEWARP, true, nullptr},
        {"dewarp of a lens it lacks", good, false, dewarp2, RenderModelType::PLANE, true, "down-grade to PLANE from"},
        {"plane stays", good, false, RenderModelType(RenderModelType::PLANE), RenderModelType::PLANE, false, nullptr},
    };
    int n = 0;
    for (const TypeRow& r : rows) {
        SCOPED_TRACE(r.name);
        extra_info::MetadataMap m;
        m[key::kCameraType] = MetadataValue("Velmora Arc2");
        m[key::kOffset] = MetadataValue(r.offset);
        // When the flag is off the key is absent, not stored as 0.
        if (r.kiteStatus) m[key::kKiteStatusMode] = MetadataValue(int32_t{1});
        auto asset = Video("type" + std::to_string(n++) + ".velv", 30, m);
        // Started after the file is loaded, so that messages from loading do not reach the log
        // check. Google Test allows one stderr capture at a time, so it is ended before the next
        // row starts another.
        testing::internal::CaptureStderr();
        const RenderModelType result = Source::ResolveRenderModelType(*asset, r.requested);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result.GetType(), r.expected);
        EXPECT_EQ(result.GetFisheyeModel() != nullptr, r.hasModel);
        if (r.log) {
            EXPECT_NE(err.find(r.log), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("down-grade"), std::string::npos) << err;
        }
        if (r.expected != RenderModelType::PLANE && r.hasModel) {
            // These clips have no firmware version and run at 30 fps, so no rescale applies and
            // the model has to write back the very string that was stored.
            EXPECT_EQ(result.GetFisheyeModel()->ToOffsetString(), r.offset);
        }
    }

    // Mode 8 reaches the render model at 100 fps.
    extra_info::MetadataMap m;
    m[key::kCameraType] = MetadataValue("Velmora Arc2");
    m[key::kOffset] = MetadataValue(good);
    m[key::kFwVersion] = MetadataValue("v1.13.1");
    auto fast = Video("fast.velv", 100, m);
    const RenderModelType fastType = Source::ResolveRenderModelType(*fast, RenderModelType(RenderModelType::AUTO));
    ASSERT_TRUE(fastType.GetFisheyeModel());
    // Without the rescale these would be 6080 and 3040. The offset string holds one width and
    // height for both lenses, and the second lens is checked to have received them too.
    EXPECT_EQ(fastType.GetFisheyeModel()->lenses[1].width, 3008);
    EXPECT_EQ(fastType.GetFisheyeModel()->lenses[1].height, 1504);

    // Files of other makers: equirectangular or a plain picture.
    VideoAsset spherical(vel_testing::TestMediaPath(vel_testing::TestMedia::kSpherical));
    ASSERT_TRUE(spherical.Load(0x11d));
    // There is no lens offset here, so the type comes from the file being spherical and no fisheye
    // model is attached.
    const RenderModelType sphere = Source::ResolveRenderModelType(spherical, RenderModelType(RenderModelType::AUTO));
    EXPECT_EQ(sphere.GetType(), RenderModelType::SPHERE_EQUIRECTANGULAR);
    EXPECT_FALSE(sphere.GetFisheyeModel());
    EXPECT_EQ(Source::ResolveRenderModelType(spherical, RenderModelType(RenderModelType::PLANE_AUTO)).GetType(),
              RenderModelType::PLANE_EQUIRECTANGULAR);
    VideoAsset plain(vel_testing::TestMediaPath(vel_testing::TestMedia::kH264));
    ASSERT_TRUE(plain.Load(0x11d));
    // Both requests end as PLANE, but the message names the form that was tried: AUTO is reported
    // as SPHERE_AUTO, PLANE_AUTO under its own name.
    for (auto [requested, message] : {std::make_pair(RenderModelType::AUTO, "asset does not fits SPHERE_AUTO"),
                                      std::make_pair(RenderModelType::PLANE_AUTO, "asset does not fits PLANE_AUTO")}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Source::ResolveRenderModelType(plain, RenderModelType(requested)).GetType(), RenderModelType::PLANE);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(message), std::string::npos);
    }
}

}  // namespace
}  // namespace kelrender
