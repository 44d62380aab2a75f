// Files with damaged packets, made with the ffmpeg command and a byte patch: one damaged packet
// costs at most the frames that depend on it, never the rest of the track.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ReaderTestUtil.h"
#include "TempDir.h"

namespace {

using reader_test::CaptureAll;
using reader_test::Count;
using reader_test::ProbedFramePts;
using reader_test::Reading;
using testing::HasSubstr;
using testing::Not;

struct PacketPlace {
    size_t pos;
    size_t size;
    bool key;
};

std::vector<PacketPlace> VideoPackets(const std::string& path) {
    std::vector<PacketPlace> packets;
    for (auto& r : vel_testing::Probe(path, "packet", "pos,size,flags", "v:0")) {
        packets.push_back({std::stoul(r["pos"]), std::stoul(r["size"]), r["flags"].find('K') != std::string::npos});
    }
    return packets;
}

// A 2 s, 30 fps H.264 MP4 (B-frames, a key frame every 20 frames): 60 video packets, packet 30
// a reference frame in the middle of a group.
std::string MakeClip(const vel_testing::TempDir& dir) {
    return reader_test::MakeWithFFmpeg(dir.File("clip.mp4"),
                                       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", "2", "-c:v",
                                        "libx264", "-g", "20", "-pix_fmt", "yuv420p"});
}

enum class Damage { kBadNalLengthAt30, kFirstPacketsGarbled };

// Writes the damaged copy of `clip` and returns its path.
std::string Damaged(const vel_testing::TempDir& dir, const std::string& clip, Damage damage) {
    std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(clip);
    const std::vector<PacketPlace> packets = VideoPackets(clip);
    EXPECT_EQ(packets.size(), 60u);
    if (damage == Damage::kBadNalLengthAt30) {
        // The first NAL unit of the packet claims far more bytes than the packet holds.
        EXPECT_FALSE(packets[30].key);
        const uint8_t huge[4] = {0x7F, 0xFF, 0xFF, 0xFF};
        std::memcpy(&bytes[packets[30].pos], huge, sizeof huge);
    } else {
        // Packets 0 to 3: the first NAL length left alone, everything after it scrambled.
        uint32_t state = 12345;
        for (int i = 0; i < 4; ++i) {
            for (size_t at = packets[i].pos + 4; at < packets[i].pos + packets[i].size; ++at) {
                state = state * 1103515245u + 12345u;
                bytes[at] = uint8_t(state >> 16);
            }
        }
    }
    const std::string path = dir.File(damage == Damage::kBadNalLengthAt30 ? "bad-nal.mp4" : "garbled.mp4");
    vel_testing::WriteFileBytes(path, bytes);
    return path;
}

class DamagedPacketTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedPacketTest, ReadingGoesOnAfterTheDamagedPacket) {
    vel_testing::TempDir dir;
    const std::string clip = MakeClip(dir);
    const std::string path = Damaged(dir, clip, GetParam());
    const std::vector<int64_t> probed = ProbedFramePts(path, "v:0");
    const std::vector<int64_t> original = ProbedFramePts(clip, "v:0");

    std::vector<int64_t> pts;
    std::shared_ptr<vel::Error> error;
    const std::string log = CaptureAll([&] {
        Reading r(path);
        r.Start(false);
        error = reader_test::PullAll(*r.videoOut, pts);
        EXPECT_EQ(r.reader->GetStatus(), vel::MediaAssetReader::kCompleted);
    });
    EXPECT_EQ(error, nullptr) << log;
    EXPECT_GE(pts.size(), probed.size()) << log;
    EXPECT_TRUE(std::is_sorted(pts.begin(), pts.end())) << testing::PrintToString(pts);
    EXPECT_EQ(std::adjacent_find(pts.begin(), pts.end()), pts.end());
    std::vector<int64_t> sortedOriginal = original;
    std::sort(sortedOriginal.begin(), sortedOriginal.end());
    EXPECT_TRUE(std::includes(sortedOriginal.begin(), sortedOriginal.end(), pts.begin(), pts.end()));
    EXPECT_EQ(pts.back(), original.back());  // the track runs to its end
    EXPECT_THAT(log, HasSubstr("drop damaged packet"));
    EXPECT_THAT(log, Not(HasSubstr("filter receive pkt err")));
    EXPECT_THAT(log, Not(HasSubstr("Draining output buffer")));
}

TEST_P(DamagedPacketTest, SeeksAcrossTheDamagedPacketLandOnTheRightFrame) {
    vel_testing::TempDir dir;
    const std::string path = Damaged(dir, MakeClip(dir), GetParam());
    std::vector<int64_t> all;
    CaptureAll([&] {
        Reading r(path);
        r.Start(false);
        ASSERT_EQ(reader_test::PullAll(*r.videoOut, all), nullptr);
    });
    ASSERT_GE(all.size(), 30u);

    // From the start, over the damaged packet, to a frame after it; then back and forth by seeks.
    CaptureAll([&] {
        Reading r(path);
        r.Start(false);
        std::shared_ptr<vel::MediaSample> sample;
        ASSERT_EQ(r.videoOut->NextSampleToTime(sample, all[all.size() - 8], vel::kPreviousOnly), nullptr);
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->GetFrame()->pts, all[all.size() - 8]);
        for (size_t index : {size_t(5), all.size() - 3, size_t(20), all.size() / 2, size_t(0)}) {
            const int64_t target = all[index];
            ASSERT_EQ(r.reader->SeekTo(r.video->trackId, target, AVSEEK_FLAG_BACKWARD), nullptr);
            ASSERT_EQ(r.videoOut->NextSampleToTime(sample, target, vel::kNextOnly), nullptr) << target;
            ASSERT_TRUE(sample) << target;
            EXPECT_EQ(sample->GetFrame()->pts, target);
            // and the frames after it follow as in a plain read
            ASSERT_EQ(r.videoOut->NextSample(sample), nullptr);
            if (index + 1 < all.size()) {
                ASSERT_TRUE(sample);
                EXPECT_EQ(sample->GetFrame()->pts, all[index + 1]);
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedPacketTest,
                         testing::Values(Damage::kBadNalLengthAt30, Damage::kFirstPacketsGarbled),
                         [](const testing::TestParamInfo<Damage>& info) {
                             return info.param == Damage::kBadNalLengthAt30 ? std::string("BadNalLengthAtPacket30")
                                                                            : std::string("FirstPacketsGarbled");
                         });

}  // namespace
