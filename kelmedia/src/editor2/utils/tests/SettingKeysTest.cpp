/*
 * Checks the printed name of each settings key and the copying of settings maps. Each name table
 * is walked by number, from 0 to past the last enumerator, so a shifted or missing entry shows up
 * at its own index. The expected lists use null for numbers that must print the fallback text,
 * whether or not an enumerator has that number.
 */
#include "editor2/utils/SettingKeys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vel {
namespace {

// Takes a plain int so that numbers without an enumerator can be printed as well.
template <typename Key>
std::string Print(int value) {
    std::ostringstream os;
    os << static_cast<Key>(value);
    return os.str();
}

TEST(SettingKeysTest, OutputKeysPrintTheirNames) {
    // The index is the key's number. Of the null places, 7, 11, 13 and 14 are real keys without a
    // printed name, while 6, 12 and 15 belong to no enumerator.
    const char* named[] = {"kCodecID",
                           "kEnableVideoHwaccel",
                           "kCopyVideoHwaccel",
                           "kDecodeThreads",
                           "kExtradata",
                           "kSharedEglContext",
                           nullptr,
                           nullptr,
                           "kMaxOutputFrameCount",
                           "kVideoWidth",
                           "kVideoHeight",
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr};
    // The bound must equal the length of the list above; 15 is one past the last key.
    for (int key = 0; key < 16; ++key) {
        EXPECT_EQ(Print<OutputSettingKey>(key), named[key] ? named[key] : "Unknown OutputSettingKey") << key;
    }
    EXPECT_EQ(Print<OutputSettingKey>(-1), "Unknown OutputSettingKey");
    // These two keys print only the fallback, so the loop cannot tell their numbers apart and they
    // are pinned here.
    EXPECT_EQ(static_cast<int>(OutputSettingKey::kCodecOutputColorSpace), 14);
    EXPECT_EQ(static_cast<int>(OutputSettingKey::kVideoHwaccelContext), 7);
}

TEST(SettingKeysTest, InputKeysPrintTheirNames) {
    // 17, 22, 25 and 31 are keys without a printed name; 36 is one past the last enumerator.
    const char* named[] = {"kCodecID",
                           "kExtradata",
                           "kTimebase",
                           "kOutStreamTimebase",
                           "kVideoFramerate",
                           "kVideoPixelFormat",
                           "kVideoWidth",
                           "kVideoHeight",
                           "kVideoBitrate",
                           "kVideoBFrames",
                           "kVideoGopSize",
                           "kVideoThreads",
                           "kVideoPreset",
                           "kVideoTune",
                           "kVideoProfile",
                           "kVideoLevel",
                           "kVideoCoder",
                           nullptr,
                           "kVideoToolboxRealtime",
                           "kForceVideotoolbox4KAlbumCompatible",
                           "kEnableVideoHwaccel",
                           "kHwaccelContext",
                           nullptr,
                           "kSphericalProjection",
                           "kStereoType",
                           nullptr,
                           "kAudioSampleFormat",
                           "kAudioSampleRate",
                           "kAudioChannelLayout",
                           "kAudioBitrate",
                           "kMetadata",
                           nullptr,
                           "kVideoColorSpace",
                           "kVideoColorRange",
                           "kVideoColorPrimaries",
                           "kVideoColorTransfer",
                           nullptr};
    int namedCount = 0;
    for (int key = 0; key < 37; ++key) {
        EXPECT_EQ(Print<InputSettingKey>(key), named[key] ? named[key] : "Unknown InputSettingKey") << key;
        namedCount += named[key] ? 1 : 0;
    }
    // Counts the names in the expected list itself: 36 keys from 0 to 35, less the four null ones,
    // leaves 32. Adding a name to the table means changing both the list and this number.
    EXPECT_EQ(namedCount, 32);
    std::ostringstream os;
    // Mixes a named and an unnamed key in one chain, which works only if the operator returns the
    // stream it was given.
    os << InputSettingKey::kStereoType << '|' << InputSettingKey::kFragmentedMp4;
    EXPECT_EQ(os.str(), "kStereoType|Unknown InputSettingKey");
}

TEST(SettingKeysTest, MapsCopyTheirValues) {
    OutputSettings settings{{OutputSettingKey::kDecodeThreads, any(4)},
                            {OutputSettingKey::kCodecOutputColorSpace, any(kFullRange)}};
    OutputSettings copy = settings;
    // Assigning an int replaces the holder in this map alone; the copy cloned its own holder and
    // still reads 4.
    settings[OutputSettingKey::kDecodeThreads] = 8;
    // Indexing a map inserts an empty any for an absent key, and the cast would then throw, so
    // this also shows that the key was copied.
    EXPECT_EQ(any_cast<int>(copy[OutputSettingKey::kDecodeThreads]), 4);
    // The enum is held under its own type, so a cast to int would throw.
    EXPECT_EQ(any_cast<CodecOutputColorSpace>(copy[OutputSettingKey::kCodecOutputColorSpace]), kFullRange);
    // Ordered by the key's number.
    EXPECT_EQ(copy.begin()->first, OutputSettingKey::kDecodeThreads);
}

}  // namespace
}  // namespace vel
