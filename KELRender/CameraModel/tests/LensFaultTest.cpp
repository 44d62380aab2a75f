// What a lens of the offset text can be: every camera's offsets are taken, numbers no fisheye lens
// has are refused with the lens and the number named.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CameraModel/FisheyeModel.h"
#include "TrailerDamage.h"
#include "footage/CameraTable.h"
#include "footage/FootageGenerator.h"
#include "footage/LensRig.h"

namespace {

using kelrender::FisheyeModel;
using vel_testing::OffsetWithNumber;

const std::string kExample =
    "2_740.000_760.000_760.000_0.000_0.000_0.000_740.000_2280.000_760.000_180.000_0.000_0.000_3040_1520_1028";
const char* const kLensNumbers[] = {"radius", "centre", "centre", "yaw", "pitch", "roll"};

TEST(LensFaultTest, EveryPerLensNumberBeyondAFisheyesIsRefusedNamingItsLens) {
    ASSERT_EQ(FisheyeModel::OffsetFault(kExample), "");
    for (const char* value : {"99999999", "-5000"}) {
        for (size_t k = 0; k < 12; ++k) {
            const std::string text = OffsetWithNumber(kExample, k, value);
            SCOPED_TRACE(text);
            // The text itself reads: the lens model refuses it.
            ASSERT_NE(FisheyeModel::CreateFromOffset(text), nullptr);
            const std::string fault = FisheyeModel::OffsetFault(text);
            EXPECT_EQ(fault.rfind("lens " + std::to_string(k / 6) + ": ", 0), 0u) << fault;
            EXPECT_NE(fault.find(kLensNumbers[k % 6]), std::string::npos) << fault;
        }
    }
}

TEST(LensFaultTest, TextsThatGiveNoDrawableLensAreRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "no lens offset"},
        {"The quick brown fox", "the lens offset does not read"},
        {OffsetWithNumber(kExample, 0, "nan"), "the lens offset does not read"},
        {OffsetWithNumber(kExample, 3, "1e308"), "the lens offset does not read"},
        {OffsetWithNumber(kExample, 0, "-0"), "lens 0: radius -0 does not fit the 3040x1520 picture"},
        {OffsetWithNumber(kExample, 7, "3781"),
         "lens 1: centre (3781, 760) puts the lens circle off the 3040x1520 picture"},
        {OffsetWithNumber(kExample, 2, "-741"),
         "lens 0: centre (760, -741) puts the lens circle off the 3040x1520 picture"},
        // Beyond the corner: within a radius of both edges' lines, but 792 pixels from the corner.
        {OffsetWithNumber(OffsetWithNumber(kExample, 7, "3600"), 8, "2080"),
         "lens 1: centre (3600, 2080) puts the lens circle off the 3040x1520 picture"},
        {OffsetWithNumber(kExample, 9, "360.5"), "lens 1: yaw 360.5 is beyond a turn"},
        {OffsetWithNumber(kExample, 12, "0"), "lens 0: picture size 0x1520 is not a camera's"},
        {OffsetWithNumber(kExample, 13, "99999999"), "lens 0: picture size 3040x100000000 is not a camera's"},
        {"-2" + kExample.substr(1), "the lens offset does not read"},
        {"3" + kExample.substr(1), "the lens offset does not read"},
        {"2_740_760_760", "lens 0: picture size 0x0 is not a camera's"},
    };
    for (const auto& [text, fault] : cases) {
        EXPECT_EQ(FisheyeModel::OffsetFault(text), fault) << text;
    }
}

// The offsets of every camera of the table at the sizes they record, as their calibration states
// them; the extreme turns a lens may be given, a circle cut by the picture's edge as far as it goes
// (a bullet-time band shows the lower halves of the circles).
TEST(LensFaultTest, EveryCamerasOffsetIsTaken) {
    for (const vel_testing::CameraSpec& camera : vel_testing::CameraTable()) {
        for (const auto& [width, height] :
             {std::pair<int, int>{3840, 1920}, {5760, 2880}, {3040, 1520}, {1920, 960}, {256, 128}, {7680, 3840}}) {
            const vel_testing::LensOffset offset = vel_testing::SampleOffset(camera, width, height);
            for (const std::string& text : {offset.ToText(), vel_testing::MisstatedOffset(offset).Rounded().ToText(),
                                            vel_testing::LensOffset::Centred(camera, width, height).ToText()}) {
                EXPECT_EQ(FisheyeModel::OffsetFault(text), "") << camera.name << " " << text;
            }
        }
    }
    // A bullet-time band of the ARC: the lower halves of the circles, their centres above the band.
    vel_testing::LensOffset band = vel_testing::SampleOffset(vel_testing::CameraByName("Velmora ARC"), 3840, 1920);
    band.height = 960;
    for (auto& lens : band.lenses) lens.centerY -= 960;
    EXPECT_EQ(FisheyeModel::OffsetFault(band.ToText()), "") << band.ToText();
    // The lens groups of the protective cases and variants (lens id and camera type).
    for (const int code : {0x0511, 0x091B, 0x0918, 0x091D, 0x0417, 0x0B20}) {
        const std::string text = kExample.substr(0, kExample.rfind('_') + 1) + std::to_string(code);
        EXPECT_EQ(FisheyeModel::OffsetFault(text), "") << text;
    }
    for (const std::string& turned :
         {OffsetWithNumber(kExample, 9, "-180"), OffsetWithNumber(kExample, 11, "359.999"),
          OffsetWithNumber(kExample, 10, "-90"), OffsetWithNumber(OffsetWithNumber(kExample, 0, "1520"), 6, "1520"),
          OffsetWithNumber(kExample, 7, "3780"), OffsetWithNumber(kExample, 2, "-740"),
          OffsetWithNumber(OffsetWithNumber(kExample, 7, "3560"), 8, "2040")}) {
        EXPECT_EQ(FisheyeModel::OffsetFault(turned), "") << turned;
    }
}

}  // namespace
