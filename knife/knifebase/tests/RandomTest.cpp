/*
 * Checks the random and UUID helpers from three sides. Generated strings must have the version 4
 * layout and satisfy the predicates, a table pins what the predicates accept, and the byte filler
 * is judged statistically, with a null buffer ending the process.
 */
#include <gtest/gtest.h>

#include <set>

#include "knife/Random.h"

namespace {

TEST(RandomTest, UuidForm) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = knife::NewUuidString();
        ASSERT_EQ(uuid.size(), 36u);
        // Index 14 opens the third group (8 + 1 + 4 + 1 characters precede it) and holds the
        // version; index 19 opens the fourth, where the variant bits 10 leave just 8, 9, a or b.
        EXPECT_EQ(uuid[14], '4') << uuid;
        EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
        EXPECT_TRUE(knife::IsLowerCaseUuid(uuid)) << uuid;
        EXPECT_TRUE(knife::IsUuid(uuid, true));
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(RandomTest, IsUuidTable) {
    struct Case {
        const char* text;
        bool any;
        bool lower;
    };
    const Case cases[] = {
        {"123e4567-e89b-42d3-a456-426614174000", true, true},
        {"123E4567-E89B-42D3-A456-426614174000", true, false},
        {"123e4567e89b-42d3-a456-4266141740000", false, false},   // dash moved
        {"123e4567-e89b-42d3-a456-42661417400", false, false},    // 35 characters
        {"123e4567-e89b-42d3-a456-4266141740000", false, false},  // 37 characters
        {"123g4567-e89b-42d3-a456-426614174000", false, false},   // not hex
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(knife::IsUuid(c.text), c.any) << c.text;
        EXPECT_EQ(knife::IsUuid(c.text, false), c.any) << c.text;
        EXPECT_EQ(knife::IsLowerCaseUuid(c.text), c.lower) << c.text;
    }
}

TEST(RandomTest, RandBytesFillsLargeBuffersAndAcceptsZero) {
    std::vector<unsigned char> buffer(1 << 20, 0);
    ASSERT_TRUE(knife::RandBytes(buffer.data(), buffer.size()));
    size_t zeros = 0;
    for (unsigned char b : buffer) zeros += b == 0;
    // The buffer starts as zeros, so an unfilled stretch counts against the limit: 2^20 bytes
    // should hold about 4096 zeros, and 8192 fail.
    EXPECT_LT(zeros, buffer.size() / 128);  // about 1/256 expected
    EXPECT_TRUE(knife::RandBytes(buffer.data(), 0));
    EXPECT_NE(knife::RandUint64(), knife::RandUint64());
}

TEST(RandomDeathTest, NullBufferEndsTheProcess) {
    // This style runs the death statement in a freshly started test process instead of a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(knife::RandBytes(nullptr, 4),
                 "CHECK_NE\\(output, nullptr\\) failed<null, null>\\(Random\\.cpp:[0-9]+:knife::RandBytes\\)");
}

}  // namespace
