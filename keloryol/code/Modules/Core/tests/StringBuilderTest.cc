/*
 * Drives StringBuilder through appending, formatting, substituting, searching and tokenizing, and
 * pins the exact text, length, capacity or index that results. Ranges are half-open, with -1 or
 * EndOfString standing for the end of the text, and a search that finds nothing gives -1. Misuse
 * is checked with death tests, whose statement first routes the debug channel to stderr so that
 * the text of the failed condition can be matched there.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Core/String/StringBuilder.h"
#include "TestUtil.h"

using namespace Oryol;
using OryolTest::AssertRegex;
using OryolTest::reportToStderr;

TEST(StringBuilderTest, AppendAndGrow) {
    StringBuilder sb;
    EXPECT_STREQ(sb.AsCStr(), "");
    EXPECT_TRUE(sb.GetString().Empty());
    sb.Append('a');
    EXPECT_EQ(sb.Capacity(), 128);
    sb.Append("bcd");
    // The end index is exclusive, so 2 to 5 adds "234".
    sb.Append("0123456789", 2, 5);
    sb.Append(String("xyz"), 1, -1);
    // A null pointer adds nothing and is no error.
    sb.Append((const char*) nullptr);
    EXPECT_STREQ(sb.AsCStr(), "abcd234yz");
    EXPECT_EQ(sb.Length(), 9);
    const std::string big(300, 'q');
    sb.Append(big.c_str());
    EXPECT_EQ(sb.Length(), 309);
    // The 9 characters held, 300 new ones and a terminator don't fit into 128, so the buffer grows
    // by the 301 bytes the new text needs, to 429.
    EXPECT_EQ(sb.Capacity(), 128 + 301);
    EXPECT_EQ(sb.GetSubString(0, 4), "abcd");
    EXPECT_EQ(sb.At(8), 'z');
    EXPECT_EQ(sb.PopBack(), 'q');
    // The index becomes the new length: characters 0 to 3 stay.
    sb.Truncate(4);
    EXPECT_STREQ(sb.AsCStr(), "abcd");
    EXPECT_EQ(sb.Back(), 'd');
    sb.Clear();
    EXPECT_EQ(sb.Length(), 0);
    EXPECT_STREQ(sb.AsCStr(), "");
}

TEST(StringBuilderTest, JoinedAndLists) {
    // The separator goes between elements, not after the last one.
    StringBuilder joined(',', {"a", "bb", "c"});
    EXPECT_STREQ(joined.AsCStr(), "a,bb,c");
    StringBuilder all({"x", "y"});
    EXPECT_STREQ(all.AsCStr(), "xy");
    all.Set("reset");
    EXPECT_EQ(all.GetString(), "reset");
}

TEST(StringBuilderTest, AppendFormatLimit) {
    StringBuilder sb(">");
    EXPECT_TRUE(sb.AppendFormat(8, "%d", 123456));
    EXPECT_STREQ(sb.AsCStr(), ">123456");
    // The limit is strict: with 8, six digits pass but seven fail, although seven and a terminator
    // would make exactly 8 bytes. A failed AppendFormat leaves the earlier text as it was.
    EXPECT_FALSE(sb.AppendFormat(8, "%d", 1234567));
    EXPECT_STREQ(sb.AsCStr(), ">123456");
    EXPECT_TRUE(sb.Format(16, "%s-%d", "v", 3));
    EXPECT_STREQ(sb.AsCStr(), "v-3");
    // Format replaces the text, so unlike AppendFormat a failure leaves the builder empty instead
    // of keeping "v-3".
    EXPECT_FALSE(sb.Format(4, "%s", "long"));
    EXPECT_STREQ(sb.AsCStr(), "");
}

TEST(StringBuilderTest, Substitute) {
    StringBuilder sb(" a b");
    EXPECT_EQ(sb.SubstituteAll(" ", "\n"), 2);
    EXPECT_STREQ(sb.AsCStr(), "\na\nb");

    StringBuilder grow("x.x.x");
    EXPECT_EQ(grow.SubstituteAll(".", std::string(200, '-').c_str()), 2);
    // Three x and two runs of 200 dashes make 403, well past the first 128 bytes, so this also
    // covers growth during substitution.
    EXPECT_EQ(grow.Length(), 403);
    EXPECT_EQ(grow.FindSubString(0, StringBuilder::EndOfString, "x"), 0);

    StringBuilder first("one two two");
    EXPECT_TRUE(first.SubstituteFirst("two", "2"));
    EXPECT_STREQ(first.AsCStr(), "one 2 two");
    EXPECT_FALSE(first.SubstituteFirst("zzz", "y"));
    // The substitute is one character longer than the range, so the tail has to move right by one.
    first.SubstituteRange(0, 3, "ONE!");
    EXPECT_STREQ(first.AsCStr(), "ONE! 2 two");
    // An empty substitute deletes the range; with an open end it cuts everything from index 5 on.
    first.SubstituteRange(5, StringBuilder::EndOfString, "");
    EXPECT_STREQ(first.AsCStr(), "ONE! ");

    StringBuilder none;
    // With no text there is nothing to match, so both calls report that instead of asserting.
    EXPECT_EQ(none.SubstituteAll("a", "b"), 0);
    EXPECT_FALSE(none.SubstituteFirst("a", "b"));
}

TEST(StringBuilderTest, SubstituteWithMatchInsideSubstituteAssertsUpFront) {
    StringBuilder sb("a.b");
    EXPECT_DEATH(
        {
            reportToStderr();
            sb.SubstituteAll(".", "..");
        },
        "substitute must not contain the match");
    // An empty match is refused as well, by its own condition.
    EXPECT_DEATH(
        {
            reportToStderr();
            sb.SubstituteAll("", "x");
        },
        AssertRegex("match[0] != 0"));
}

TEST(StringBuilderTest, Find) {
    StringBuilder sb("a,b,c");
    EXPECT_EQ(sb.FindFirstOf(0, StringBuilder::EndOfString, ","), 1);
    // First-of positions count from the start of the text, not from startIndex: the comma found
    // from 2 on is reported as 3.
    EXPECT_EQ(sb.FindFirstOf(2, StringBuilder::EndOfString, ","), 3);
    // The end is exclusive, so the comma at index 3 is out of range.
    EXPECT_EQ(sb.FindFirstOf(2, 3, ","), -1);
    EXPECT_EQ(sb.FindFirstNotOf(1, StringBuilder::EndOfString, ","), 2);
    // last-of positions count from startIndex
    EXPECT_EQ(sb.FindLastOf(2, StringBuilder::EndOfString, ","), 1);
    // From index 0 the relative and the absolute position agree; from index 2 the same comma at 3
    // was reported as 3 - 2 = 1.
    EXPECT_EQ(sb.FindLastOf(0, StringBuilder::EndOfString, ","), 3);
    EXPECT_EQ(sb.FindLastOf(0, 3, ","), 1);
    EXPECT_EQ(sb.FindLastNotOf(0, StringBuilder::EndOfString, "c"), 3);
    EXPECT_EQ(sb.FindLastOf(0, StringBuilder::EndOfString, "x"), -1);
    EXPECT_EQ(sb.FindSubString(0, StringBuilder::EndOfString, "b,c"), 2);
    // The range holds just "a,", so a match that begins or ends beyond it doesn't count.
    EXPECT_EQ(sb.FindSubString(0, 2, "b,c"), -1);
    EXPECT_TRUE(sb.Contains(",c"));
    EXPECT_FALSE(sb.Contains("cc"));
    EXPECT_EQ(StringBuilder::FindFirstOf("key=value", 0, StringBuilder::EndOfString, "="), 3);
    EXPECT_EQ(StringBuilder::FindFirstNotOf("  x", 0, StringBuilder::EndOfString, " "), 2);
    EXPECT_EQ(StringBuilder::FindLastOf("a/b/c", 0, StringBuilder::EndOfString, "/"), 3);
    EXPECT_EQ(StringBuilder::FindLastNotOf("ab  ", 0, StringBuilder::EndOfString, " "), 1);
    EXPECT_EQ(StringBuilder::FindSubString("hello", 1, StringBuilder::EndOfString, "l"), 2);
    EXPECT_TRUE(StringBuilder::Contains("hello", "ell"));

    StringBuilder empty;
    // FindSubString and Contains accept an empty builder, whereas FindFirstOf asserts, because its
    // start index 0 must lie below the size, which is 0.
    EXPECT_EQ(empty.FindSubString(0, StringBuilder::EndOfString, "a"), -1);
    EXPECT_FALSE(empty.Contains("a"));
    EXPECT_DEATH(
        {
            reportToStderr();
            empty.FindFirstOf(0, StringBuilder::EndOfString, ",");
        },
        AssertRegex("startIndex < this->size"));
}

TEST(StringBuilderTest, Tokenize) {
    StringBuilder sb("a, b,,c");
    Array<String> tokens;
    // Tokenize must drop what the array held before; otherwise this entry would shift the results.
    tokens.Add("stale");
    // Each character of the string is a delimiter of its own, and a run of them yields no empty
    // tokens, so ",," separates b and c just once.
    EXPECT_EQ(sb.Tokenize(" ,", tokens), 3);
    ASSERT_EQ(tokens.Size(), 3);
    EXPECT_EQ(tokens[0], "a");
    EXPECT_EQ(tokens[1], "b");
    EXPECT_EQ(tokens[2], "c");
    // Tokenizing uses up the builder's text; a caller who still needs it has to copy it first.
    EXPECT_EQ(sb.Length(), 0);

    StringBuilder fenced("x \"quoted text\" y \"open end");
    // Text between two fence characters becomes one token without the fences. A fence that is
    // never closed is dropped and the rest is split as usual, which gives "open" and "end".
    EXPECT_EQ(fenced.Tokenize(" ", '"', tokens), 5);
    EXPECT_EQ(tokens[0], "x");
    EXPECT_EQ(tokens[1], "quoted text");
    EXPECT_EQ(tokens[2], "y");
    EXPECT_EQ(tokens[3], "open");
    EXPECT_EQ(tokens[4], "end");

    StringBuilder blank("   ");
    EXPECT_EQ(blank.Tokenize(" ", tokens), 0);
}

TEST(StringBuilderTest, Assertions) {
    struct Case {
        std::function<void()> f;
        const char* cond;
    };
    // Each case pairs a misuse with the source text of the condition it must trip, so rewording an
    // assertion in StringBuilder means changing its string here too.
    const std::vector<Case> cases =
        {
            {[] {
        StringBuilder sb;
        sb.PopBack();
             },
             "this->size > 0"},
            {[] {
        StringBuilder sb;
        sb.Back();
             },
             "this->size > 0"},
                            {[] {
        StringBuilder sb("ab");
        sb.At(2);
                             },
                             "(index >= 0) && (index < this->size)"},
        {[] {
        StringBuilder sb("ab");
        // The index must lie below the size, so even truncating "ab" to its present length of 2
        // asserts.
        sb.Truncate(2);
         },
         "(index >= 0) && (index < this->size)"},
        {[] {
        StringBuilder sb("abc");
        // A source inside the builder's own buffer is refused.
        sb.Append(sb.AsCStr() + 1);
         },
         "ptr && ((ptr < this->buffer) || (ptr >= (this->buffer+this->size)))"},
        {[] {
        StringBuilder sb;
        sb.Append("abc", 2, 1);
         },
         "endIndex >= startIndex"},
        {[] {
        StringBuilder sb;
        sb.Append(String("abc"), 1, 5);
         },
         "endIndex <= strLen"},
        {[] {
        StringBuilder sb;
        // A builder that was never filled has no buffer, and that is checked here before the
        // range.
        sb.SubstituteRange(0, 1, "x");
         },
         "this->buffer"},
        {[] {
        StringBuilder sb("abc");
        sb.GetSubString(1, 9);
         },
         "endIndex <= this->size"},
        };
    for (const Case& c : cases) {
        // The condition is streamed into the failure message, because the cases share one line and
        // could not be told apart otherwise.
        EXPECT_DEATH(
            {
                reportToStderr();
                c.f();
            },
            AssertRegex(c.cond))
            << c.cond;
    }
}
