/*
 * Checks how an offset text becomes lens values and how these are written back. The helpers parse
 * a text into an object, read single values and write it again, and most tests compare the result
 * with the original text. Which form is read depends on the lens count and the number of tokens:
 * two lenses share one size and type, while larger counts give each lens its own. The object keeps
 * lens count, value arrays and scale separately, so setters can make them disagree, and several
 * tests pin down what the getters and the writer do then.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/LensOffset.h"

namespace {

using vel::LensOffset;

// A two-lens text whose values all have three decimals, so writing it back gives it exactly.
const std::string kTwoLens =
    "2_750.000_760.000_761.500_0.100_-0.200_0.300_748.500_2280.250_759.000_179.500_0.400_-0.600_3040_1520_1028";

std::string Written(LensOffset& offset) {
    std::string out;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns a string.
    EXPECT_EQ(1, offset.toString(out));
    return out;
}

LensOffset Parsed(const std::string& text) {
    LensOffset offset;
    offset.setOffset(text);
    return offset;
}

int Count(const LensOffset& offset) {
    // A start value that no test expects, so a getter that leaves its output alone is noticed.
    int n = -7;
    offset.getLensCount(n);
    return n;
}

int Code(const LensOffset& offset) {
    int code = -7;
    offset.getOffsetCode(code);
    return code;
}

std::vector<int> Types(const LensOffset& offset) {
    std::vector<int> types;
    offset.getLensTypes(types);
    return types;
}

// Three lenses in the nine-value form, optionally with three extra values per lens.
std::string ThreeLensText(bool extras, const std::string& code) {
    std::string text = "3";
    for (int i = 0; i < 3; ++i) {
        // Each lens gets values of its own, so a mix-up between lenses shows. Lens 1 reads
        // "_501.000_100.250_50.500_1.000_-2.000_3.000_1001_801_14": radius, centre, three angles,
        // width, height and type.
        text += "_" + std::to_string(500 + i) + ".000_" + std::to_string(100 * i) + ".250_50.500_1.000_-2.000_3.000_" +
                std::to_string(1000 + i) + "_" + std::to_string(800 + i) + "_" + std::to_string(13 + i);
        // The third extra value carries the lens index, 2.300 for lens 2.
        if (extras) text += "_0.100_0.200_" + std::to_string(i) + ".300";
    }
    return text + "_" + code;
}

TEST(LensOffsetTest, EmptyTextIsNoLensesAndWritesZeroZero) {
    LensOffset offset = Parsed("");
    EXPECT_EQ(0, Count(offset));
    EXPECT_EQ(0, Code(offset));
    EXPECT_TRUE(Types(offset).empty());
    std::vector<float> x, y, r;
    offset.getScaledLensCircles(x, y, r);
    EXPECT_TRUE(r.empty());
    // Even without lenses the text holds a count and an offset code, and a default-constructed
    // object writes the same.
    EXPECT_EQ("0_0", Written(offset));
    LensOffset fresh;
    EXPECT_EQ("0_0", Written(fresh));
}

TEST(LensOffsetTest, TwoLensFormReadsEveryFieldAndWritesItBack) {
    LensOffset offset = Parsed(kTwoLens);
    EXPECT_EQ(2, Count(offset));
    // The last token packs two numbers: 1028 >> 8 is the offset code 4, and 1028 & 0xFF is the
    // lens type 4, which both lenses receive.
    EXPECT_EQ(4, Code(offset));
    EXPECT_EQ((std::vector<int>{4, 4}), Types(offset));
    float cx = 0, cy = 0, r = 0;
    ASSERT_EQ(1, offset.getScaledLensCircle(cx, cy, r, 1));
    EXPECT_FLOAT_EQ(2280.25f, cx);
    EXPECT_FLOAT_EQ(759.0f, cy);
    EXPECT_FLOAT_EQ(748.5f, r);
    float roll = 0, pitch = 0, yaw = 0;
    // The text lists yaw, pitch, roll, but the getter's arguments are roll, pitch, yaw. All three
    // values differ, so a swap would be caught.
    ASSERT_EQ(1, offset.getLensRotation(roll, pitch, yaw, 0));
    EXPECT_FLOAT_EQ(0.3f, roll);
    EXPECT_FLOAT_EQ(-0.2f, pitch);
    EXPECT_FLOAT_EQ(0.1f, yaw);
    int w = 0, h = 0;
    // The two-lens text has one size only; asking for lens 1 shows that it applies to both.
    ASSERT_EQ(1, offset.getImageSize(w, h, 1));
    EXPECT_EQ(3040, w);
    EXPECT_EQ(1520, h);
    EXPECT_EQ(kTwoLens, Written(offset));
}

TEST(LensOffsetTest, NegativeLastValueKeepsItsSignInTheOffsetCode) {
    // -1020 is -4 * 256 + 4. Treating the value as unsigned would still give lens type 4 but lose
    // the negative code.
    LensOffset offset = Parsed(kTwoLens.substr(0, kTwoLens.rfind('_')) + "_-1020");
    EXPECT_EQ((std::vector<int>{4, 4}), Types(offset));  // -1020 & 0xFF
    EXPECT_EQ(-4, Code(offset));                         // -1020 >> 8, sign kept
    const std::string out = Written(offset);
    EXPECT_EQ("-1020", out.substr(out.rfind('_') + 1));
}

TEST(LensOffsetTest, TwoLensFormWritesOnlyLensZerosSizeAndType) {
    LensOffset offset = Parsed(kTwoLens);
    offset.setImageSizes({1920, 99}, {960, 98});
    offset.setLensTypes({13, 9});
    const std::string out = Written(offset);
    // The type token is packed again from the code and the new type: 4 * 256 + 13 = 1037. Lens 1's
    // 99, 98 and type 9 are dropped, because this form has no place for them.
    EXPECT_EQ("_1920_960_1037", out.substr(out.size() - 14));
    LensOffset again = Parsed(out);
    EXPECT_EQ((std::vector<int>{13, 13}), Types(again));
    int w = 0, h = 0;
    again.getImageSize(w, h, 1);
    EXPECT_EQ(1920, w);
    EXPECT_EQ(960, h);
}

TEST(LensOffsetTest, LongerFormsAreChosenByLensCountAndTokenCount) {
    struct Case {
        std::string text;
        size_t extras;
        int code;
    };
    const Case cases[] = {
        {ThreeLensText(true, "6"), 3, 6},    // 38 tokens: twelve values per lens
        {ThreeLensText(false, "6"), 0, 6},   // 29 tokens: nine values per lens
        {ThreeLensText(false, "6_"), 0, 0},  // a trailing "_" leaves an empty last token
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LensOffset offset = Parsed(c.text);
        EXPECT_EQ(3, Count(offset));
        // In the last case the text has 30 tokens and the code is taken from the empty one at the
        // end, which reads as 0. The lens values are unaffected.
        EXPECT_EQ(c.code, Code(offset));
        EXPECT_EQ((std::vector<int>{13, 14, 15}), Types(offset));
        std::vector<int> w, h;
        offset.getImageSizes(w, h);
        EXPECT_EQ((std::vector<int>{1000, 1001, 1002}), w);
        EXPECT_EQ((std::vector<int>{800, 801, 802}), h);
        std::vector<LensOffset::Extra> extras;
        offset.getExtraParams(extras);
        ASSERT_EQ(c.extras, extras.size());
        if (c.extras) {
            EXPECT_FLOAT_EQ(2.3f, extras[2][2]);
        }
        // The text with the trailing separator is left out, since its code has become 0 and would
        // not be written back as 6.
        if (c.code == 6) {
            EXPECT_EQ(c.text, Written(offset));
        }
    }
}

TEST(LensOffsetTest, ExtraValuesOutliveATwoLensParse) {
    LensOffset offset = Parsed(ThreeLensText(true, "6"));
    // Setting a new text on a used object does not reset everything: the two-lens form brings no
    // extra values and leaves the earlier three lenses' values in place. Code that reads them must
    // not take their presence as a sign of the current form.
    offset.setOffset(kTwoLens);
    std::vector<LensOffset::Extra> extras;
    offset.getExtraParams(extras);
    EXPECT_EQ(3u, extras.size());
    EXPECT_EQ(kTwoLens, Written(offset));  // still the two-lens form: N is 2
}

TEST(LensOffsetTest, FloatsAreWrittenWithThreeDecimals) {
    // The values are chosen around the rounding to three decimals: 750.12345 loses digits,
    // 760.0004 goes down to 760.000 and 761.9996 goes up to 762.000.
    LensOffset offset = Parsed("2_750.12345_760.0004_761.9996_0_0_0_1_2_3_4_5_6_3040_1520_4");
    LensOffset again = Parsed(Written(offset));
    float cx = 0, cy = 0, r = 0;
    again.getScaledLensCircle(cx, cy, r, 0);
    EXPECT_FLOAT_EQ(750.123f, r);
    EXPECT_FLOAT_EQ(760.0f, cx);
    EXPECT_FLOAT_EQ(762.0f, cy);
}

TEST(LensOffsetTest, ScaleFromNewSizesAppliesOnlyToTheSameAspectRatio) {
    LensOffset offset = Parsed(ThreeLensText(false, "6"));
    offset.setImageSizes({1000, 1000, 0}, {800, 800, 800});
    // Lens 0 halves, lens 1 changes its aspect ratio, lens 2 has no stored width.
    offset.setScaleFromSizes({500, 500, 10}, {400, 300, 8});
    // Lens 0 has 500 / 1000 = 400 / 800 = 0.5, so its radius becomes 250. Lens 1 has 0.5 against
    // 300 / 800 = 0.375, and its scale is 0, which shows as a radius of 0, not as an unscaled one.
    std::vector<float> x, y, r;
    offset.getScaledLensCircles(x, y, r);
    EXPECT_FLOAT_EQ(250.0f, r[0]);
    EXPECT_FLOAT_EQ(25.25f, y[0]);
    EXPECT_EQ(0.0f, r[1]);
    EXPECT_EQ(0.0f, r[2]);
    // The new call replaces the earlier scales. A lens without a new size gets 0 and does not keep
    // its old scale.
    offset.setScaleFromSizes({500}, {400});  // sizes missing for lenses 1 and 2
    offset.getScaledLensCircles(x, y, r);
    EXPECT_FLOAT_EQ(250.0f, r[0]);
    EXPECT_EQ(0.0f, r[1]);
    // With N changed the scale array no longer fits and values come back unscaled.
    offset.setLensCount(2);
    offset.getScaledLensCircles(x, y, r);
    ASSERT_EQ(2u, r.size());
    EXPECT_FLOAT_EQ(500.0f, r[0]);
}

TEST(LensOffsetTest, PerLensGettersOutsideTheLensesLeaveTheirOutputs) {
    LensOffset offset = Parsed(kTwoLens);
    // One below the range, the first index past it, and one far beyond.
    for (int index : {-1, 2, 1000}) {
        int a = 11, b = 12;
        float x = 1.5f, y = 2.5f, z = 3.5f;
        LensOffset::Extra e = {7, 8, 9};
        EXPECT_EQ(0, offset.getLensType(a, index));
        EXPECT_EQ(0, offset.getImageSize(a, b, index));
        EXPECT_EQ(0, offset.getScaledLensCircle(x, y, z, index));
        EXPECT_EQ(0, offset.getLensRotation(x, y, z, index));
        EXPECT_EQ(0, offset.getExtraParam(e, index));
        // A return value of 0 promises that the caller's variables still hold what they held
        // before the call.
        EXPECT_EQ(11, a);
        EXPECT_EQ(12, b);
        EXPECT_EQ(1.5f, x);
        EXPECT_EQ(3.5f, z);
        EXPECT_EQ(9.0f, e[2]);
    }
}

TEST(LensOffsetTest, ValuesMissingAfterARaisedLensCountAreWrittenAsZero) {
    LensOffset offset = Parsed(kTwoLens);
    // The count changes but the arrays do not grow, so lens 2 exists without values. With three
    // lenses the writer moves to the nine-value form, and the shared size and type are written per
    // lens.
    offset.setLensCount(3);
    const std::string out = Written(offset);
    EXPECT_EQ("3_", out.substr(0, 2));
    EXPECT_NE(std::string::npos, out.find("_0.000_0.000_0.000_0.000_0.000_0.000_0_0_0_4"));
    float cx = 1, cy = 1, r = 1;
    // Index 2 is within the raised count, so the call succeeds and gives zeros, unlike the indexes
    // outside the lenses.
    EXPECT_EQ(1, offset.getScaledLensCircle(cx, cy, r, 2));
    EXPECT_EQ(0.0f, r);
    offset.setLensCount(-1);
    // The setter does not reject a negative count, and the writer prints it as unsigned: -1
    // becomes 4294967295. No lens follows, only the offset code, and parsing that text gives no
    // lenses.
    EXPECT_EQ("4294967295_4", Written(offset));
    EXPECT_EQ(0, Count(Parsed(Written(offset))));
}

TEST(LensOffsetTest, SelectionWritesTheChosenLenses) {
    LensOffset offset = Parsed(ThreeLensText(false, "6"));
    std::string out;
    // One flag per lens; lenses 0 and 2 are kept and lens 1 is skipped.
    EXPECT_EQ(1, offset.toStringSelected(out, {1, 0, 1}));
    LensOffset selected = Parsed(out);
    EXPECT_EQ(2, Count(selected));  // two lenses now read as the two-lens form
    EXPECT_EQ("2_500.000_0.250_", out.substr(0, 16));
    EXPECT_NE(std::string::npos, out.find("_502.000_200.250_"));
    EXPECT_EQ(std::string::npos, out.find("_501.000_"));
    // Flags that do not match the lens count are ignored as a whole and not applied to the first
    // lenses.
    offset.toStringSelected(out, {1});  // wrong length: every lens
    EXPECT_EQ(ThreeLensText(false, "6"), out);
    // A selection of the right length with no flag set is valid: it writes a count of 0 and keeps
    // the offset code.
    offset.toStringSelected(out, {0, 0, 0});
    EXPECT_EQ("0_6", out);
}

TEST(LensOffsetTest, CopiesAreIndependent) {
    LensOffset a = Parsed(ThreeLensText(true, "6"));
    LensOffset b(a);
    LensOffset c;
    c = a;
    // Changing the source after both kinds of copy shows that neither shares its arrays with it.
    a.setOffset(kTwoLens);
    EXPECT_EQ(ThreeLensText(true, "6"), Written(b));
    EXPECT_EQ(ThreeLensText(true, "6"), Written(c));
}

TEST(LensOffsetTest, SplitKeepsEmptyTokens) {
    // Tokens are found by position, so an empty one has to stay; dropping it would shift all later
    // values by one place.
    EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), vel::splitOffsetText("a__b", "_"));
    EXPECT_EQ((std::vector<std::string>{"a", ""}), vel::splitOffsetText("a_", "_"));
    EXPECT_EQ((std::vector<std::string>{""}), vel::splitOffsetText("", "_"));
    // The second argument is a set of separator characters, not one separator string.
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), vel::splitOffsetText("1_2,3", "_,"));
}

}  // namespace
