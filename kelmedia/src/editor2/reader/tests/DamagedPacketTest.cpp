// Files with damaged packets, made with the ffmpeg command and a byte patch: one damaged packet
// costs at most the frames that depend on it, never the rest of the track.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ReaderTestUtil.h"
#include "TempDir.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using vel_testing::CaptureAll;
using vel_testing::CountOf;
using vel_testing::ProbedFramePts;
using vel_testing::Reading;

struct PacketPlace {
    size_t pos;
    size_t size;
    bool key;
    int64_t pts;
};

std::vector<PacketPlace> VideoPackets(const std::string& path) {
    std::vector<PacketPlace> packets;
    for (auto& r : vel_testing::Probe(path, "packet", "pts,pos,size,flags", "v:0")) {
        packets.push_back({std::stoul(r["pos"]), std::stoul(r["size"]), r["flags"].find('K') != std::string::npos,
                           std::stoll(r["pts"])});
    }
    return packets;
}

enum class Damage { kBadNalLengthAtKeyPacket30, kBadNalLengthAtPacket30, kFirstPacketsGarbled };

// A 2 s, 30 fps H.264 MP4 with B-frames: 60 video packets. With a key frame every 15 frames
// packet 30 is a key frame; with one every 20 it is a reference frame inside a group.
std::string MakeClip(const vel_testing::TempDir& dir, Damage damage) {
    const std::string gop = damage == Damage::kBadNalLengthAtPacket30 ? "20" : "15";
    return vel_testing::MakeWithFFmpeg(dir.File("clip.mp4"),
                                       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", "2", "-c:v",
                                        "libx264", "-g", gop, "-pix_fmt", "yuv420p"});
}

// Writes the damaged copy of `clip` and returns its path.
std::string Damaged(const vel_testing::TempDir& dir, const std::string& clip, Damage damage) {
    std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(clip);
    const std::vector<PacketPlace> packets = VideoPackets(clip);
    EXPECT_EQ(packets.size(), 60u);
    if (damage != Damage::kFirstPacketsGarbled) {
        // The first NAL unit of the packet claims far more bytes than the packet holds.
        EXPECT_EQ(packets[30].key, damage == Damage::kBadNalLengthAtKeyPacket30);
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
    const std::string path = dir.File("damaged.mp4");
    vel_testing::WriteFileBytes(path, bytes);
    return path;
}

class DamagedPacketTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedPacketTest, ReadingGoesOnAfterTheDamagedPacket) {
    vel_testing::TempDir dir;
    const std::string clip = MakeClip(dir, GetParam());
    const std::string path = Damaged(dir, clip, GetParam());
    const std::vector<int64_t> probed = ProbedFramePts(path, "v:0");
    const std::vector<int64_t> original = ProbedFramePts(clip, "v:0");

    std::vector<int64_t> pts;
    std::shared_ptr<vel::Error> error;
    const std::string log = CaptureAll([&] {
        Reading r(path);
        r.Start(false);
        error = vel_testing::PullAll(*r.videoOut, pts);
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
    const std::string clip = MakeClip(dir, GetParam());
    const std::string path = Damaged(dir, clip, GetParam());
    // The first key frame after the damage: from there on every frame decodes again. (Frames
    // between the damage and it are decodable only by reading on from before the damage.)
    const std::vector<PacketPlace> packets = VideoPackets(clip);
    const size_t lastDamaged = GetParam() == Damage::kFirstPacketsGarbled ? 3 : 30;
    int64_t recovered = -1;
    for (size_t i = lastDamaged + 1; i < packets.size() && recovered < 0; ++i) {
        if (packets[i].key) recovered = packets[i].pts;
    }
    ASSERT_GE(recovered, 0);
    std::vector<int64_t> all;
    CaptureAll([&] {
        Reading r(path);
        r.Start(false);
        EXPECT_EQ(vel_testing::PullAll(*r.videoOut, all), nullptr);
    });
    const size_t atRecovery = size_t(std::find(all.begin(), all.end(), recovered) - all.begin());
    ASSERT_LT(atRecovery + 3, all.size());

    // From the start, over the damaged packet, to a frame after it; then back and forth by seeks.
    struct Landing {
        int64_t target;
        int64_t landed;
        int64_t next;
    };
    std::vector<Landing> landings;
    std::shared_ptr<vel::Error> error;
    CaptureAll([&] {
        Reading r(path);
        r.Start(false);
        std::shared_ptr<vel::MediaSample> sample;
        error = r.videoOut->NextSampleToTime(sample, all[atRecovery + 2], vel::kPreviousOnly);
        if (error || !sample) return;
        landings.push_back({all[atRecovery + 2], sample->GetFrame()->pts, -1});
        for (size_t index : {size_t(5), all.size() - 3, atRecovery, atRecovery + 1, size_t(0)}) {
            const int64_t target = all[index];
            error = r.reader->SeekTo(r.video->trackId, target, AVSEEK_FLAG_BACKWARD);
            if (!error) error = r.videoOut->NextSampleToTime(sample, target, vel::kNextOnly);
            if (error || !sample) return;
            Landing landing{target, sample->GetFrame()->pts, -1};
            // and the frame after it follows as in a plain read
            error = r.videoOut->NextSample(sample);
            if (error) return;
            if (sample) landing.next = sample->GetFrame()->pts;
            landings.push_back(landing);
        }
    });
    ASSERT_EQ(error, nullptr);
    ASSERT_EQ(landings.size(), 6u);
    for (const Landing& l : landings) {
        EXPECT_EQ(l.landed, l.target);
        if (&l == &landings.front()) continue;
        const size_t index = size_t(std::find(all.begin(), all.end(), l.target) - all.begin());
        EXPECT_EQ(l.next, index + 1 < all.size() ? all[index + 1] : -1) << l.target;
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedPacketTest,
                         testing::Values(Damage::kBadNalLengthAtKeyPacket30, Damage::kBadNalLengthAtPacket30,
                                         Damage::kFirstPacketsGarbled),
                         [](const testing::TestParamInfo<Damage>& info) {
                             switch (info.param) {
                                 case Damage::kBadNalLengthAtKeyPacket30:
                                     return std::string("BadNalLengthAtKeyPacket30");
                                 case Damage::kBadNalLengthAtPacket30: return std::string("BadNalLengthAtPacket30");
                                 default: return std::string("FirstPacketsGarbled");
                             }
                         });

}  // namespace
