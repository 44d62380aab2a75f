/*
 * Runs offset texts through the numbered conversions and checks the geometry that comes out.
 * Offset builds a two-lens text, Convert applies a code and Read parses the result into a
 * Geometry, which ExpectGeometry compares with numbers worked out by hand. Codes 0 to 21 rewrite
 * the text, while larger ones hand it back unchanged. Further tests cover codes that share a
 * result, pairs that undo each other, and input and output held in one string.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "calibration/LensOffset.h"
#include "calibration/OffsetConversion.h"

namespace {

std::string Convert(const std::string& in, unsigned code) {
    // Starts non-empty so that a conversion which fails to replace the output, or appends to it,
    // shows up in the comparison.
    std::string out = "left over";
    vel::convertOffset(in, out, code);
    return out;
}

// A two-lens text: W × H, lens 0 at (x0, y0), lens 1 at (x1, y1), radius r, some angles, lens code.
std::string Offset(int w, int h, float x0, float y0, float x1, float y1, float r, int lensCode = 1028) {
    vel::LensOffset offset;
    // A text of zeros with a lens count of 2 gives the setters below two lenses to fill in.
    offset.setOffset("2_0_0_0_0_0_0_0_0_0_0_0_0_0_0_0");
    offset.setImageSizes({w, w}, {h, h});
    offset.setLensCircles({x0, x1}, {y0, y1}, {r, r});
    offset.setLensRotations({0.25f, -179.5f}, {1.5f, -0.75f}, {0.125f, 2.0f});
    // The packed code holds the offset code above the low byte and the lens type in it: 1028 gives
    // 4 and 4.
    offset.setOffsetCode(lensCode >> 8);
    offset.setLensTypes({lensCode & 0xFF, lensCode & 0xFF});
    std::string text;
    offset.toString(text);
    return text;
}

struct Geometry {
    int w = 0, h = 0;
    std::vector<float> x, y, r, roll, pitch, yaw;
    std::vector<int> types;
    int code = 0;
};

Geometry Read(const std::string& text) {
    vel::LensOffset offset;
    offset.setOffset(text);
    Geometry g;
    offset.getImageSize(g.w, g.h, 0);
    offset.getScaledLensCircles(g.x, g.y, g.r);
    offset.getLensRotations(g.roll, g.pitch, g.yaw);
    offset.getLensTypes(g.types);
    offset.getOffsetCode(g.code);
    return g;
}

// Expects two lenses on both sides and one radius shared by them. The tolerance leaves room for
// rounding to three decimals in the text.
void ExpectGeometry(const Geometry& g, int w, int h, std::vector<float> x, std::vector<float> y, float r) {
    EXPECT_EQ(w, g.w);
    EXPECT_EQ(h, g.h);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(x[i], g.x[i], 1e-3) << "lens " << i;
        EXPECT_NEAR(y[i], g.y[i], 1e-3) << "lens " << i;
        EXPECT_NEAR(r, g.r[i], 1e-3) << "lens " << i;
    }
}

const std::string kCrop1520 = Offset(3040, 1520, 760, 760, 2280, 760, 750);
const std::string kCrop3040 = Offset(6080, 3040, 1520.25f, 1519.5f, 4560.5f, 1521, 1500);
const std::string kBand = Offset(3840, 1920, 960, 960, 2880, 960, 950);

TEST(OffsetConversionTest, SharedCodesGiveIdenticalText) {
    // Each family is compared with its first code as whole text, so even the number formatting has
    // to agree. The odd-sized input makes differences in halving visible.
    const std::vector<std::vector<unsigned>> families = {{2, 12, 14, 20}, {3, 13, 15, 21}, {8, 16},
                                                         {9, 17},         {10, 18},        {11, 19}};
    for (const std::string& in : {kCrop1520, kCrop3040, Offset(3041, 1521, 700.5f, 701, 2100, 702.25f, 690)})
        for (const auto& family : families)
            for (unsigned code : family) EXPECT_EQ(Convert(in, family[0]), Convert(in, code)) << code << " " << in;
}

TEST(OffsetConversionTest, CropExampleAndRoundTrips) {
    // Each 1520 square loses 8 pixels per side. Lens 0 moves by 8 to 752, lens 1 by 16 + 8 = 24 to
    // 2256, and the radius stays.
    ExpectGeometry(Read(Convert(kCrop1520, 8)), 3008, 1504, {752, 2256}, {752, 752}, 750);
    struct Case {
        std::string in;
        unsigned there, back;
    };
    for (const Case& c : {Case{kCrop1520, 8, 9}, Case{kCrop3040, 10, 11}, Case{kBand, 0, 1}}) {
        SCOPED_TRACE(c.there);
        const Geometry in = Read(c.in);
        // The second code undoes the first, so size, centres and radius must match the original
        // within the tolerance.
        ExpectGeometry(Read(Convert(Convert(c.in, c.there), c.back)), in.w, in.h, in.x, in.y, in.r[0]);
    }
    // Other sizes come back rescaled to the sizes of the pair.
    ExpectGeometry(Read(Convert(Convert(Offset(1520, 760, 380, 380, 1140, 380, 375), 8), 9)), 3040, 1520, {760, 2280},
                   {760, 760}, 750);
}

TEST(OffsetConversionTest, CropFamiliesMoveTheLensesByTheirMargins) {
    // Code 9 first rescales lens 0's height to 1504.
    ExpectGeometry(Read(Convert(kCrop1520, 9)), 3040, 1520, {760, 2280}, {760, 760}, 750 * 1504.f / 1520);
    // Each 3040 square shrinks to 2880, which is 80 per side: lens 0 moves by 80, lens 1 by 160 +
    // 80 = 240 in x and by 80 in y.
    ExpectGeometry(Read(Convert(kCrop3040, 10)), 5760, 2880, {1440.25f, 4320.5f}, {1439.5f, 1441}, 1500);
    // Code 11 adds the same margins back, but first scales the source by 2880/3040, so the radius
    // drops from 1500 to about 1421.
    ExpectGeometry(Read(Convert(kCrop3040, 11)), 6080, 3040, {1520.25f * 2880 / 3040 + 80, 4560.5f * 2880 / 3040 + 240},
                   {1519.5f * 2880 / 3040 + 80, 1521.f * 2880 / 3040 + 80}, 1500.f * 2880 / 3040);
}

TEST(OffsetConversionTest, BandConversionsShiftByTheKeptRows) {
    // The centre row 960 lands at 3840·24/1152 + 0.5 = 80.5 in the half-height frame; x and radius
    // are unchanged. Code 1 goes the other way.
    ExpectGeometry(Read(Convert(kBand, 0)), 3840, 960, {960, 2880}, {80.5f, 80.5f}, 950);
    ExpectGeometry(Read(Convert(Offset(3840, 960, 960, 80.5f, 2880, 80.5f, 950), 1)), 3840, 1920, {960, 2880},
                   {960, 960}, 950);
    // A half-size source is rescaled to 3840 x 1920 first.
    ExpectGeometry(Read(Convert(Offset(1920, 960, 480, 480, 1440, 480, 475), 0)), 3840, 960, {960, 2880},
                   {80.5f, 80.5f}, 950);
}

TEST(OffsetConversionTest, LayoutCodesOnOddSizes) {
    const std::string sideBySide = Offset(3041, 1520, 760, 760, 2280.5f, 761, 750);
    // Half of 3041 is written as 1520, but lens 1 moves left by 1520.5.
    ExpectGeometry(Read(Convert(sideBySide, 2)), 1520, 3040, {760, 760}, {760, 2281}, 750);
    const std::string stacked = Offset(1520, 1521, 760, 760, 760, 2281, 750);
    // Here the halved height is a whole number: 1521 / 2 gives 760, and lens 1 moves up by 760 to
    // 1521, not by 760.5. In x it moves right by the full width of 1520.
    ExpectGeometry(Read(Convert(stacked, 3)), 3040, 760, {760, 2280}, {760, 1521}, 750);
}

TEST(OffsetConversionTest, LayoutFunctionsMatchTheirCodes) {
    std::string out;
    vel::offsetToHalfHeight(kBand, out);
    EXPECT_EQ(Convert(kBand, 0), out);
    const std::string band = Convert(kBand, 0);
    vel::offsetToDoubleHeight(band, out);
    EXPECT_EQ(Convert(band, 1), out);
    vel::offsetSideBySideToStacked(kCrop1520, out);
    EXPECT_EQ(Convert(kCrop1520, 2), out);
    const std::string stacked = Convert(kCrop1520, 2);
    vel::offsetStackedToSideBySide(stacked, out);
    EXPECT_EQ(Convert(stacked, 3), out);
    // Stacking and unstacking an even-sized text gives back the very same characters, not just the
    // same geometry.
    EXPECT_EQ(kCrop1520, out);
    // On any width the half-height band is measured from W·24/1152 + 0.5.
    vel::offsetToHalfHeight(kCrop1520, out);
    // That is about 63.83 for a width of 3040. The function keeps the frame's own width, whereas
    // code 0 first rescales to 3840.
    ExpectGeometry(Read(out), 3040, 760, {760, 2280}, {3040 * 24.f / 1152 + 0.5f, 3040 * 24.f / 1152 + 0.5f}, 750);
}

TEST(OffsetConversionTest, ShellsScaleTheRadiusAndSetTheLensType) {
    struct Case {
        unsigned code;
        float factor;
        int type;
    };
    for (const Case& c : {Case{4, 1.016f, 17}, Case{5, 0.907f, 27}, Case{6, 1.025f, 24}, Case{7, 0.995f, 29}}) {
        const Geometry g = Read(Convert(kCrop1520, c.code));
        // Only the radius is scaled, for example 750·1.016 = 762 for code 4; size and centres
        // stay.
        ExpectGeometry(g, 3040, 1520, {760, 2280}, {760, 760}, 750 * c.factor);
        EXPECT_EQ((std::vector<int>{c.type, c.type}), g.types);
        EXPECT_EQ(4, g.code);  // the offset code stays, the low byte takes the new type
    }
    // The factor applies again even though the lens type is already 17, so repeating a shell
    // conversion is not harmless: 750 becomes about 774.2.
    ExpectGeometry(Read(Convert(Convert(kCrop1520, 4), 4)), 3040, 1520, {760, 2280}, {760, 760}, 750 * 1.016f * 1.016f);
}

TEST(OffsetConversionTest, AnglesAndOffsetCodePassThrough) {
    const Geometry in = Read(kCrop1520);
    for (unsigned code = 0; code <= 21; ++code) {
        const Geometry out = Read(Convert(kCrop1520, code));
        // Exact comparison works because the angles have at most three decimals and lose nothing
        // when written out again.
        EXPECT_EQ(in.roll, out.roll) << code;
        EXPECT_EQ(in.pitch, out.pitch) << code;
        EXPECT_EQ(in.yaw, out.yaw) << code;
        EXPECT_EQ(in.code, out.code) << code;
    }
}

TEST(OffsetConversionTest, CodesAbove21ReturnTheInputByteForByte) {
    // The explicit length of 16 keeps the zero byte and the x after it, where a plain C string
    // would end early. The 1.0000 would lose a digit if the text were parsed and written again.
    for (const std::string& in :
         {kCrop1520, std::string("not an offset\n\0x", 16), std::string(), std::string("2_1.0000_2_3")})
        for (unsigned code : {22u, 23u, 100u, UINT_MAX}) EXPECT_EQ(in, Convert(in, code)) << code;
}

TEST(OffsetConversionTest, InputAndOutputMayBeTheSameString) {
    // With one string for both, the input has to be read completely before the output is written.
    // The list includes 22, which copies the text onto itself.
    for (unsigned code : {0u, 2u, 5u, 8u, 11u, 22u}) {
        std::string text = kCrop1520;
        vel::convertOffset(text, text, code);
        EXPECT_EQ(Convert(kCrop1520, code), text) << code;
    }
    std::string text = kCrop1520;
    vel::offsetSideBySideToStacked(text, text);
    EXPECT_EQ(Convert(kCrop1520, 2), text);
}

}  // namespace
