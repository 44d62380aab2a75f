/*
 * Checks the error texts and the shared frame and packet helpers against FFmpeg's own values. The
 * packet test follows one packet from its empty defaults through filling and cloning to the
 * release of the original.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "knife/AVUtils.h"

namespace {

TEST(AVUtilsTest, ErrorTexts) {
    EXPECT_STREQ(AVErr2Str(AVERROR_EOF), "End of file");
    EXPECT_STREQ(AVErr2Str(AVERROR(EINVAL)), "Invalid argument");
}

TEST(AVUtilsTest, FramesAndPackets) {
    auto frame = knife::MakeSharedAVFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->format, -1);

    auto packet = knife::MakeSharedExtAVPacket();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->extraPts, AV_NOPTS_VALUE);
    EXPECT_EQ(packet->extraDts, AV_NOPTS_VALUE);
    EXPECT_EQ(packet->pts, AV_NOPTS_VALUE);
    EXPECT_EQ(packet->size, 0);

    ASSERT_EQ(av_new_packet(packet.get(), 16), 0);
    std::memset(packet->data, 0x5a, 16);
    // Three different timestamps, so that a clone which mixes up or drops one of the fields fails.
    packet->pts = 42;
    packet->extraPts = 7;
    packet->extraDts = 8;
    auto clone = knife::CloneExtAVPacket(packet);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->data, packet->data);  // shares the buffer
    EXPECT_EQ(clone->size, 16);
    EXPECT_EQ(clone->pts, 42);
    EXPECT_EQ(clone->extraPts, 7);
    EXPECT_EQ(clone->extraDts, 8);
    // Drops this test's reference to the original; the read that follows then depends on the
    // clone's own hold on the data.
    packet.reset();
    EXPECT_EQ(clone->data[15], 0x5a);  // the clone keeps the buffer alive
}

}  // namespace
