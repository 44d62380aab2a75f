/*
 * Checks the sample object that carries a packet or a frame together with a metadata record, and
 * the group that bundles such samples. Samples are handled through shared pointers, so a change to
 * the record made through one holder is seen by the others until SetMeta installs another record.
 * The frames here hold no picture data; the pointer in data[4] serves only as the identity that
 * SetFrame compares.
 */
#include "editor2/MediaSample.h"

#include <gtest/gtest.h>

#include <string>

namespace vel {
namespace {

// The deleter frees the AVFrame but not the surface, which is a bare pointer without a buffer
// reference. That is why tests can pass the address of a local variable.
std::shared_ptr<AVFrame> Frame(uint8_t* surface = nullptr) {
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    frame->data[4] = surface;
    return frame;
}

std::shared_ptr<AVPacket> Packet() {
    return std::shared_ptr<AVPacket>(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
}

// Indexes start at -1 and times at AV_NOPTS_VALUE because 0 is a valid index and a valid time.
void ExpectDefault(const MediaSampleMeta& meta) {
    EXPECT_TRUE(meta.trackName.empty());
    EXPECT_EQ(meta.clipIndex, -1);
    EXPECT_EQ(meta.fileIndex, -1);
    EXPECT_EQ(meta.fileCount, 0);
    EXPECT_EQ(meta.sourceTimeMs, AV_NOPTS_VALUE);
    EXPECT_EQ(meta.mediaTimeMs, AV_NOPTS_VALUE);
    EXPECT_EQ(meta.mediaTimeDeltaMs, AV_NOPTS_VALUE);
    EXPECT_EQ(meta.scaledFrameDurationMs, AV_NOPTS_VALUE);
    EXPECT_EQ(meta.rotation, 0);
    EXPECT_EQ(meta.serialId, 0);
    EXPECT_TRUE(meta.extras.empty());
}

TEST(MediaSampleMetaTest, DefaultsAndCopies) {
    MediaSampleMeta meta;
    ExpectDefault(meta);
    // An unset time is the smallest 64-bit value, so subtracting from it without a check would
    // overflow.
    EXPECT_EQ(AV_NOPTS_VALUE, INT64_MIN);

    meta.trackName = "vtrack_0";
    meta.sourceTimeMs = 10;
    meta.mediaTimeMs = 20;
    meta.extras["asset"] = std::string("a");
    MediaSampleMeta copy(meta);
    // The copy must own its extras: changing the entry to b here may not alter the a in the first
    // record.
    copy.extras["asset"] = std::string("b");
    EXPECT_EQ(any_cast<std::string>(meta.extras["asset"]), "a");
    EXPECT_EQ(copy.trackName, "vtrack_0");
    EXPECT_EQ(copy.sourceTimeMs, 10);
    EXPECT_EQ(copy.mediaTimeMs, 20);

    MediaSampleMeta& self = meta;
    // Going through the reference assigns the record to itself, which must keep both the name and
    // the extras.
    meta = self;
    EXPECT_EQ(meta.trackName, "vtrack_0");
    EXPECT_EQ(any_cast<std::string>(meta.extras["asset"]), "a");
}

TEST(MediaSampleTest, PacketAndFrameSamples) {
    auto packet = Packet();
    auto packetSample = std::make_shared<MediaSample>(packet);
    EXPECT_EQ(packetSample->GetPacket(), packet);
    EXPECT_FALSE(packetSample->GetFrame());
    ASSERT_TRUE(packetSample->GetMeta());

    auto frame = Frame();
    auto frameSample = std::make_shared<MediaSample>(frame);
    EXPECT_EQ(frameSample->GetFrame(), frame);
    EXPECT_FALSE(frameSample->GetPacket());

    // The pointer is typed because a bare nullptr would fit the packet and the frame constructor
    // alike. Even a sample with nothing in it gets a default record.
    auto empty = std::make_shared<MediaSample>(std::shared_ptr<AVFrame>());
    EXPECT_FALSE(empty->GetFrame());
    EXPECT_FALSE(empty->GetPacket());
    ExpectDefault(*empty->GetMeta());
}

TEST(MediaSampleTest, HoldersShareTheRecordUntilItIsReplaced) {
    auto sample = std::make_shared<MediaSample>(Frame());
    auto holder = sample;
    sample->GetMeta()->mediaTimeMs = 33;
    EXPECT_EQ(holder->GetMeta()->mediaTimeMs, 33);

    // A new sample built from another takes a fresh copy of its record.
    auto derived = std::make_shared<MediaSample>(Frame());
    // Passing the record pointer itself would make both samples share it, and the 66 set below
    // would then show up in the first sample too.
    derived->SetMeta(std::make_shared<MediaSampleMeta>(*sample->GetMeta()));
    derived->GetMeta()->mediaTimeMs = 66;
    EXPECT_EQ(sample->GetMeta()->mediaTimeMs, 33);
}

// A held frame may be replaced by itself, by another frame with the same data[4], or by null. Once
// null is set there is no surface left to match.
TEST(MediaSampleTest, SetFrameKeepsTheSurface) {
    uint8_t surface = 0;
    auto first = Frame(&surface);
    auto sample = std::make_shared<MediaSample>(first);
    sample->SetFrame(first);
    auto sameSurface = Frame(&surface);
    sample->SetFrame(sameSurface);
    EXPECT_EQ(sample->GetFrame(), sameSurface);
    sample->SetFrame(nullptr);
    EXPECT_FALSE(sample->GetFrame());
    sample->SetFrame(Frame());  // nothing held: any frame is taken
    EXPECT_TRUE(sample->GetFrame());
}

// The two locals have different addresses, so the surfaces differ and the check ends the process.
// The pattern expects both pointer values in the message, followed by the place of the check.
TEST(MediaSampleDeathTest, SetFrameWithAnotherSurfaceAborts) {
    uint8_t a = 0, b = 0;
    auto sample = std::make_shared<MediaSample>(Frame(&a));
    EXPECT_DEATH(sample->SetFrame(Frame(&b)),
                 "CHECK_EQ\\(frame_->data\\[4\\], frame->data\\[4\\]\\) failed<0x[0-9a-f]+, "
                 "0x[0-9a-f]+>\\(MediaSample.h:vel::MediaSample::SetFrame:[0-9]+\\)");
}

TEST(VideoSampleGroupTest, SamplesAndSerials) {
    auto a = std::make_shared<MediaSample>(Frame());
    auto b = std::make_shared<MediaSample>(Frame());
    auto cut = std::make_shared<MediaSample>(Frame());

    // With a single list the group has no cutscene samples, so the full list equals the plain one.
    VideoSampleGroup plain({a, b});
    EXPECT_EQ(plain.GetAllSamples(), plain.GetSamples());
    EXPECT_TRUE(plain.GetCutsceneSamples().empty());

    auto group =
        std::make_shared<VideoSampleGroup>(std::vector<MediaSamplePtr>{a, b}, std::vector<MediaSamplePtr>{cut});
    // The full list holds the normal samples first and the cutscene samples after them.
    EXPECT_EQ(group->GetAllSamples(), (std::vector<MediaSamplePtr>{a, b, cut}));
    // The id is written into the record of each sample, cutscene ones included, so it is visible
    // through the pointers the test still holds.
    group->SetSerialId(9);
    for (const auto& sample : {a, b, cut}) EXPECT_EQ(sample->GetMeta()->serialId, 9);
}

}  // namespace
}  // namespace vel
