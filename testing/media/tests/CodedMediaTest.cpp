/*
 * Probes each generated coded clip and holds what ffprobe reports against CodedFactsOf, so that
 * tests which compare frame indices and times can rely on those numbers. Stream entries give rate,
 * time base, size and audio, while packet entries give picture count, start time and key frame
 * spacing without decoding. Separate tests feed ReadFrameIndex hand-drawn luma planes and check
 * the still picture. TestMediaPath makes a missing file, so the first run also generates the
 * media.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestMedia.h"

namespace {

using vel_testing::CodedFacts;
using vel_testing::Probe;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

// The files the export tests rely on are what the facts say: rate, time base, audio, first and
// last picture, one key frame per second.
TEST(CodedMediaTest, FilesMatchTheirFacts) {
    const std::vector<TestMedia> files = {
        TestMedia::kCoded24,    TestMedia::kCoded25,         TestMedia::kCoded2997, TestMedia::kCoded30,
        TestMedia::kCoded5994,  TestMedia::kCoded100,        TestMedia::kCoded120,  TestMedia::kCodedLens0,
        TestMedia::kCodedLens1, TestMedia::kCodedLens1Tb90k,
    };
    for (TestMedia media : files) {
        const CodedFacts facts = vel_testing::CodedFactsOf(media);
        const std::string path = TestMediaPath(media);
        const auto video = Probe(path, "stream", "avg_frame_rate,time_base,width,height", "v:0");
        // ASSERT leaves the whole test, so the files after this one go unchecked; an EXPECT
        // failure lets the loop go on.
        ASSERT_EQ(video.size(), 1u) << path;
        // Compared as text, so the facts must hold the fraction in lowest terms: 25/1, 30000/1001.
        EXPECT_EQ(video[0].at("avg_frame_rate"), std::to_string(facts.fpsNum) + "/" + std::to_string(facts.fpsDen))
            << path;
        EXPECT_EQ(video[0].at("time_base"), "1/" + std::to_string(facts.timeBaseDen)) << path;
        EXPECT_EQ(video[0].at("width"), std::to_string(CodedFacts::kWidth));
        EXPECT_EQ(video[0].at("height"), std::to_string(CodedFacts::kHeight));

        const auto audio = Probe(path, "stream", "sample_rate", "a:0");
        if (facts.audioRate > 0) {
            ASSERT_EQ(audio.size(), 1u) << path;
            EXPECT_EQ(audio[0].at("sample_rate"), std::to_string(facts.audioRate)) << path;
        } else {
            EXPECT_TRUE(audio.empty()) << path;
        }

        const auto packets = Probe(path, "packet", "pts,flags", "v:0");
        ASSERT_EQ(static_cast<int>(packets.size()), facts.endIndex - facts.firstIndex) << path;
        // Packets arrive in decoding order, which B-frames make differ from display order, so the
        // start is the smallest pts and not the first one.
        int64_t firstPts = INT64_MAX;
        std::vector<double> keySeconds;
        for (const auto& packet : packets) {
            const int64_t pts = std::stoll(packet.at("pts"));
            firstPts = std::min(firstPts, pts);
            if (packet.at("flags").find('K') != std::string::npos) {
                keySeconds.push_back(static_cast<double>(pts) / facts.timeBaseDen);
            }
        }
        // Units per picture: 90000 * 1 / 30 = 3000, so a file starting at index 1 in that time
        // base must begin at pts 3000.
        const int64_t frameUnits = static_cast<int64_t>(facts.timeBaseDen) * facts.fpsDen / facts.fpsNum;
        EXPECT_EQ(firstPts, facts.firstIndex * frameUnits) << path;
        // The first picture, then the first one at or after each whole second from it.
        const double frameSeconds = static_cast<double>(facts.fpsDen) / facts.fpsNum;
        ASSERT_FALSE(keySeconds.empty());
        EXPECT_DOUBLE_EQ(keySeconds[0], facts.firstIndex * frameSeconds) << path;
        for (size_t i = 1; i < keySeconds.size(); ++i) {
            // At 30000/1001 fps picture 29 lies at 0.968 s and picture 30 at 1.001 s, so the
            // second key frame is picture 30: not before 1 s, and less than one picture late. The
            // 1e-9 absorbs rounding when a key frame falls exactly on the second.
            EXPECT_GE(keySeconds[i] - keySeconds[0] + 1e-9, static_cast<double>(i)) << path;
            EXPECT_LT(keySeconds[i] - keySeconds[0], i + frameSeconds) << path;
        }
        // The second lens file has pictures 1 to 149, with key frames at 1, 31, 61, 91 and 121.
        EXPECT_EQ(keySeconds.size(), facts.firstIndex > 0 ? 5u : 6u) << path;
    }
}

TEST(CodedMediaTest, FrameIndexReaderRejectsPicturesWithoutACode) {
    std::vector<uint8_t> gray(CodedFacts::kWidth * CodedFacts::kHeight, 128);
    EXPECT_EQ(vel_testing::ReadFrameIndex(gray.data(), CodedFacts::kWidth, CodedFacts::kWidth, CodedFacts::kHeight),
              -1);
    // Index 5 drawn the way the generator draws it: light top and dark bottom for a set bit.
    std::vector<uint8_t> coded(gray.size());
    for (int y = 0; y < CodedFacts::kHeight; ++y) {
        for (int x = 0; x < CodedFacts::kWidth; ++x) {
            // Each 16-pixel column is one bit, lowest at the left: 5 sets columns 0 and 2.
            const bool set = (5 >> (x / 16)) & 1;
            // A clear bit is dark over light, so both bit values show contrast, unlike the flat
            // gray above.
            coded[y * CodedFacts::kWidth + x] = (set == (y < 64)) ? 235 : 16;
        }
    }
    EXPECT_EQ(vel_testing::ReadFrameIndex(coded.data(), CodedFacts::kWidth, CodedFacts::kWidth, CodedFacts::kHeight),
              5);
    EXPECT_EQ(vel_testing::ReadFrameIndex(coded.data(), CodedFacts::kWidth, 100, CodedFacts::kHeight), -1);
    EXPECT_EQ(vel_testing::ReadFrameIndex(nullptr, 0, CodedFacts::kWidth, CodedFacts::kHeight), -1);
}

TEST(CodedMediaTest, StillJpegIsOnePicture) {
    // No stream specifier, so the size check also rules out further streams.
    const auto streams = Probe(TestMediaPath(TestMedia::kStillJpeg), "stream", "codec_name,width,height");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_name"), "mjpeg");
    EXPECT_EQ(streams[0].at("width"), "256");
    EXPECT_EQ(streams[0].at("height"), "128");
}

}  // namespace
