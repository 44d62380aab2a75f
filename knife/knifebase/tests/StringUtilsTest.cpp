/*
 * Pins case conversion, which leaves digits and spaces alone, and affix tests in exact and
 * case-blind forms.
 */
#include <gtest/gtest.h>

#include "knife/StringUtils.h"

namespace {

TEST(StringUtilsTest, CaseAndAffixes) {
    EXPECT_EQ(knife::ToLower("MiXeD 123"), "mixed 123");
    EXPECT_EQ(knife::ToUpper("MiXeD 123"), "MIXED 123");
    EXPECT_FALSE(knife::StartsWith("abc", "abcd"));
    EXPECT_TRUE(knife::StartsWith("abc", "ab"));
    EXPECT_TRUE(knife::StartsWith("abc", ""));
    EXPECT_FALSE(knife::StartsWith("abc", "AB"));
    EXPECT_TRUE(knife::StartsWithIgnoreCase("abc", "AB"));
    EXPECT_TRUE(knife::EndsWith("File.mp4", ".mp4"));
    EXPECT_FALSE(knife::EndsWith("File.MP4", ".mp4"));
    EXPECT_TRUE(knife::EndsWithIgnoreCase("File.MP4", ".mp4"));
    // The suffix is longer than the text: an unsigned 3 - 5 would wrap, so the lengths must be
    // compared first.
    EXPECT_FALSE(knife::EndsWith("mp4", "x.mp4"));
    EXPECT_TRUE(knife::EndsWith("", ""));
}

}  // namespace
