/*
 * Checks the frame helpers and the frame pool by comparing pointers, strides and bytes. Pointer
 * equality tells a returned or shared frame from a copied one, and byte comparison shows that a
 * copy kept the picture. The pool test takes a newly allocated frame as its model, then follows
 * one buffer through release, reuse and the end of the pool.
 */
#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

#include "av_toolbox/frame_util.h"
#include "av_toolbox/video_frame_pool.h"

namespace {

// A YUV420P frame of the given width whose rows are `stride` bytes apart.
std::shared_ptr<AVFrame> PaddedYuv(int width, int height, int stride) {
    // The buffer is allocated as if the picture were stride pixels wide, with alignment 1 so that
    // no further padding is added.
    auto frame = vel::NewAVFrame();
    frame->width = stride;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 1), 0);
    // Cutting the width after allocation turns the rest of each row into padding. At width 1920
    // and stride 1984, the chroma rows are 992 bytes long with 960 in use.
    frame->width = width;
    // The value depends on column, row and plane, so a shifted row or swapped plane shows up in a
    // comparison. Chroma planes have half the rows.
    for (int p = 0; p < 3; ++p) {
        const int rows = p == 0 ? height : height / 2;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame->linesize[p]; ++x)
                frame->data[p][y * frame->linesize[p] + x] = uint8_t(x * 7 + y + p);
    }
    frame->pts = 1234;
    return frame;
}

TEST(FrameUtilTest, CompactFrameCopiesOnlyPaddedPlanarFrames) {
    auto packed = PaddedYuv(1920, 8, 1920);
    // A frame without padding comes back as the same pointer, not as a copy.
    EXPECT_EQ(vel::NewCompactAVFrame(packed), packed);

    auto padded = PaddedYuv(1920, 8, 1984);
    ASSERT_EQ(padded->linesize[1], 992);
    auto copy = vel::NewCompactAVFrame(padded);
    ASSERT_NE(copy, padded);
    EXPECT_EQ(copy->linesize[0], 1920);
    EXPECT_EQ(copy->linesize[1], 960);
    EXPECT_EQ(copy->linesize[2], 960);
    EXPECT_EQ(copy->pts, 1234);
    for (int p = 0; p < 3; ++p) {
        const int rows = p == 0 ? 8 : 4;
        const int width = p == 0 ? 1920 : 960;
        // Rows are compared one by one over the visible width, since the strides differ: 1920
        // bytes in the copy against 1984 in the source for luma.
        for (int y = 0; y < rows; ++y)
            EXPECT_EQ(
                std::memcmp(copy->data[p] + y * copy->linesize[p], padded->data[p] + y * padded->linesize[p], width),
                0);
    }

    auto nv12 = vel::NewVideoAVFrame(1920, 8, AV_PIX_FMT_NV12, 64);
    nv12->linesize[0] = 2048;  // padding does not matter for formats that are never packed
    EXPECT_EQ(vel::NewCompactAVFrame(nv12), nv12);
}

TEST(FrameUtilTest, FactoriesAndValidity) {
    auto video = vel::NewVideoAVFrame(64, 32, AV_PIX_FMT_YUV420P, 32);
    ASSERT_NE(video->data[0], nullptr);
    EXPECT_TRUE(vel::IsValidVideoFrame(video));
    EXPECT_FALSE(vel::IsValidVideoFrame(vel::NewAVFrame()));

    auto clone = vel::CloneAVFrame(video);
    EXPECT_NE(clone, video);
    // The clone is a new AVFrame on the same pixel memory, so a write through one shows in the
    // other.
    EXPECT_EQ(clone->data[0], video->data[0]);

    auto silent = vel::NewSilentAudioAVFrame(AV_CH_LAYOUT_STEREO, 48000, 1024, AV_SAMPLE_FMT_FLTP);
    EXPECT_TRUE(vel::IsValidAudioFrame(silent));
    EXPECT_EQ(silent->ch_layout.nb_channels, 2);
    // FLTP is planar: each channel has its own run of 1024 floats, reached through extended_data.
    for (int ch = 0; ch < 2; ++ch) {
        const float* samples = reinterpret_cast<const float*>(silent->extended_data[ch]);
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(samples[i], 0.0f);
    }
    auto s16 = vel::NewSilentAudioAVFrame(AV_CH_LAYOUT_MONO, 44100, 10, AV_SAMPLE_FMT_S16);
    EXPECT_EQ(s16->ch_layout.nb_channels, 1);
    EXPECT_FALSE(vel::IsValidAudioFrame(vel::NewAVFrame()));
}

}  // namespace

// A pooled frame is laid out as a new one, takes again the memory of a frame let go, and stays
// whole after its pool is gone.
TEST(FrameUtilTest, PooledFramesHaveTheNewFramesLayoutAndReuseReleasedMemory) {
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_RGBA}) {
        SCOPED_TRACE(format);
        const auto expected = vel::NewVideoAVFrame(100, 50, format, 32);
        auto pool = std::make_unique<vel::VideoFramePool>(100, 50, format, 32);
        EXPECT_TRUE(pool->Matches(100, 50, format));
        EXPECT_FALSE(pool->Matches(100, 52, format));
        auto frame = pool->Get();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(vel::IsValidVideoFrame(frame));
        EXPECT_EQ(frame->format, format);
        EXPECT_EQ(frame->width, 100);
        EXPECT_EQ(frame->height, 50);
        for (int p = 0; p < AV_NUM_DATA_POINTERS; ++p) {
            EXPECT_EQ(frame->linesize[p], expected->linesize[p]) << p;
            // Only the presence of a plane is compared here, as the two frames have different
            // addresses.
            EXPECT_EQ(frame->data[p] == nullptr, expected->data[p] == nullptr) << p;
            if (!expected->data[p]) continue;
            // Offsets from the start of the buffer must agree even though the buffers lie
            // elsewhere in memory.
            EXPECT_EQ(frame->data[p] - frame->buf[0]->data, expected->data[p] - expected->buf[0]->data) << p;
        }
        std::memset(frame->buf[0]->data, 0x5a, frame->buf[0]->size);
        // Kept as an address to compare with. The reset below drops the last reference, which
        // hands the buffer back to the pool.
        const uint8_t* memory = frame->buf[0]->data;
        frame.reset();
        auto again = pool->Get();
        EXPECT_EQ(again->buf[0]->data, memory);
        // The first buffer is still held by again, so the pool has to supply a different one.
        auto other = pool->Get();
        EXPECT_NE(other->buf[0]->data, memory);
        // A buffer that is still referenced keeps its memory after the pool is let go, so the
        // write below lands in valid memory.
        pool.reset();
        std::memset(again->buf[0]->data, 0xa5, again->buf[0]->size);
        EXPECT_EQ(again->data[0][0], 0xa5);
    }
}
