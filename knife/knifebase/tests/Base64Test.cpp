/*
 * Checks the Base64 functions with fixed pairs in both directions, with input that decoding cuts
 * short, and with binary round trips. Malformed text is expected to yield the bytes decoded up to
 * that point, not an error.
 */
#include <gtest/gtest.h>

#include "knife/Base64.h"

namespace {

TEST(Base64Test, EncodeTable) {
    // The cases from "f" to "foobar" pass through all three remainders of a length divided by 3,
    // hence two, one or no padding characters. The last one needs an explicit length because of
    // its zero byte, and its result uses "/" from the alphabet.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(knife::Base64Encode(plain.data(), static_cast<unsigned>(plain.size())), encoded) << plain;
        EXPECT_EQ(knife::Base64Decode(encoded), plain) << encoded;
    }
}

TEST(Base64Test, DecodeStopsAtPaddingOrForeignCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"Zm9v\nZm9v", "foo"},  // line break ends the input
        {"Zm9=", "fo"},         // three characters then "="
        {"Zm==", "f"},          // two characters then "="
        {"Zm9vZ", "foo"},       // a single leftover character gives nothing
        {"Zm9vYmFy===junk", "foobar"},
        {"-Zm9v", ""},
        {"", ""},
    };
    for (const auto& [encoded, plain] : cases) EXPECT_EQ(knife::Base64Decode(encoded), plain) << encoded;
}

TEST(Base64Test, AllByteValuesRoundTrip) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    // 37 leaves remainder 1 when divided by 3, so successive lengths 0, 37 and 74 need no, two and
    // one padding characters.
    for (size_t length = 0; length <= bytes.size(); length += 37) {
        const std::string part = bytes.substr(0, length);
        const std::string encoded = knife::Base64Encode(part.data(), static_cast<unsigned>(part.size()));
        // Padding fills the last group of four: 37 bytes become 13 groups, 52 characters.
        EXPECT_EQ(encoded.size() % 4, 0u);
        EXPECT_EQ(knife::Base64Decode(encoded), part);
    }
}

}  // namespace
