/*
 * Checks that a lens offset record converts correctly between its struct, its underscore-separated
 * text and the base64 form of that text. The text holds a lens count, six values per lens, the
 * image width and height, and an optional lens code. Parsing fills a record owned by the caller,
 * so some tests preset or reuse one to see what a parse leaves alone.
 */
#include <gtest/gtest.h>

#include "extra_info/serializer/offset_text.h"
#include "knife/Base64.h"

namespace extra_info {
namespace {

const char kOneLens[] = "1_1.5_2_3_4_5_6.25_3840_1920_7";

TEST(OffsetTextTest, ParsesLensesSizeAndCode) {
    OffsetParams p;
    ASSERT_TRUE(ParseOffsetText(kOneLens, &p));
    ASSERT_EQ(p.lenses.size(), 1u);
    EXPECT_EQ(p.lenses[0], (std::array<float, 6>{1.5f, 2, 3, 4, 5, 6.25f}));
    EXPECT_EQ(p.imageWidth, 3840u);
    EXPECT_EQ(p.imageHeight, 1920u);
    EXPECT_EQ(p.lensCode, 7u);
}

TEST(OffsetTextTest, LensCodeIsOptional) {
    OffsetParams p;
    // The preset 99 must survive both texts without a code: a missing code leaves the field
    // untouched rather than resetting it to 0.
    p.lensCode = 99;
    ASSERT_TRUE(ParseOffsetText("1_1_2_3_4_5_6_3840_1920", &p));
    EXPECT_EQ(p.lensCode, 99u);
    EXPECT_EQ(p.imageHeight, 1920u);
    ASSERT_TRUE(ParseOffsetText("1_1_2_3_4_5_6_3840_1920 trailing", &p));
    EXPECT_EQ(p.lensCode, 99u);
    ASSERT_TRUE(ParseOffsetText("1_1_2_3_4_5_6_3840_1920_5_more", &p));
    EXPECT_EQ(p.lensCode, 5u);
}

TEST(OffsetTextTest, RejectsTextsWithoutTheShape) {
    // Twelve characters per lens is the minimum, six digits and six separators, hence 36 for
    // three. With a count of 4294967295 that product no longer fits in 32 bits, so the length
    // check must not wrap.
    const char* texts[] = {
        "",
        "1",
        "1-1_2_3_4_5_6_3840_1920_7",
        "0_1_2_3_4_5_6_3840_1920_7",
        "3_1_2_3_4_5_6_7_8_9_10_11",  // three lenses need 36 characters
        "1_1_2_3_4_5_6_3840_1920_",   // separator without a code
        "1_1_2_3_4_5_3840_1920",      // five lens values
        "1_1_2_3_4_5_x_3840_1920_7",
        "1_1_2_3_4_5_6_3840",
        "1_1_2_3_4_5_6_3840-1920_7",
        "4294967295_1_2_3_4_5_6_3840_1920_7",
        "2_1_2_3_4_5_6_7_8_9_10_11_12_3840",  // two lenses but nothing after them
    };
    for (const char* text : texts) {
        OffsetParams p;
        EXPECT_FALSE(ParseOffsetText(text, &p)) << text;
        EXPECT_FALSE(IsValidOffsetText(text)) << text;
    }
    EXPECT_TRUE(IsValidOffsetText(kOneLens));
    EXPECT_TRUE(IsValidOffsetText(" 1 _ 1_2_3_4_5_6_3840_1920"));  // blanks before numbers and separators
}

TEST(OffsetTextTest, FormatsWithTheGivenPrecision) {
    OffsetParams p;
    // 1.0005f is stored slightly below 1.0005, so three decimals give 1.000.
    p.lenses = {{12.25f, 1, 2, 3, 4, 5}, {-0.5f, 0, 0, 0, 0, 1.0005f}};
    p.imageWidth = 3040;
    p.imageHeight = 1520;
    p.lensCode = 1028;
    EXPECT_EQ(FormatOffsetText(p, 3),
              "2_12.250_1.000_2.000_3.000_4.000_5.000_-0.500_0.000_0.000_0.000_0.000_1.000_3040_1520_1028");
    EXPECT_EQ(FormatOffsetText(p, 1).substr(0, 7), "2_12.2_");  // 12.25 rounds to even
    // An empty record formats as count, width, height and code, all 0, but a count of 0 is refused
    // on parsing, so it does not round-trip.
    EXPECT_EQ(FormatOffsetText(OffsetParams(), 3), "0_0_0_0");
    EXPECT_FALSE(IsValidOffsetText(FormatOffsetText(OffsetParams(), 3)));
}

TEST(OffsetTextTest, FormatThenParseGivesTheRecordRounded) {
    OffsetParams p;
    p.lenses = {{1.23456f, -7.5f, 100, 0.0004f, 3, 2}};
    p.imageWidth = 1;
    p.imageHeight = 2;
    p.lensCode = 3;
    OffsetParams back;
    ASSERT_TRUE(ParseOffsetText(FormatOffsetText(p, 3), &back));
    // 1.23456 becomes 1.235 and 0.0004 becomes 0.
    EXPECT_EQ(back.lenses[0], (std::array<float, 6>{1.235f, -7.5f, 100, 0, 3, 2}));
    EXPECT_EQ(back.imageWidth, 1u);
    EXPECT_EQ(back.imageHeight, 2u);
    EXPECT_EQ(back.lensCode, 3u);
}

TEST(OffsetTextTest, Base64Form) {
    OffsetParams p;
    // The minus 1 keeps the terminating null out of the encoded text.
    ASSERT_TRUE(ParseBase64OffsetText(knife::Base64Encode(kOneLens, sizeof(kOneLens) - 1), &p));
    EXPECT_EQ(p.lensCode, 7u);
    EXPECT_EQ(p.lenses[0][5], 6.25f);
    EXPECT_FALSE(ParseBase64OffsetText("not base64 at all!", &p));
    EXPECT_FALSE(ParseBase64OffsetText(kOneLens, &p));  // plain text is not its own base64
    EXPECT_FALSE(ParseBase64OffsetText("", &p));
}

}  // namespace
}  // namespace extra_info
