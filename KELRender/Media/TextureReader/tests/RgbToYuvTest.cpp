/*
 * Tests the RGB to YUV conversion on the CPU by walking the launch grid one thread number at a
 * time. RunGrid turns each number into a pixel with PixelOf and passes it to ConvertPixel, which
 * writes into an ordinary frame. The results are held against fixed levels and swscale, and one
 * test checks the grid alone for gaps and repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LoaderTestSupport.h"
#include "Media/TextureReader/RgbToYuv.h"
#include "ReaderTestSupport.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using kelrender::rgb2yuv::BlockCount;
using kelrender::rgb2yuv::ConvertPixel;
using kelrender::rgb2yuv::kThreadsPerBlock;
using kelrender::rgb2yuv::PixelOf;
using kelrender::rgb2yuv::Rgb;
using kelrender::rgb2yuv::YuvPlanes;

// The matrix must go with the fullRange flag, since ConvertPixel takes both; RunGrid picks them
// together.
const float kVideo[9] = {KEL_RGB2YUV_BT601_VIDEO_RANGE};
const float kFull[9] = {KEL_RGB2YUV_BT601_FULL_RANGE};

// Runs every thread of the launch grid over the picture, as the kernels do, into an NV12 or
// YUV420P frame.
std::shared_ptr<AVFrame> RunGrid(const vel_testing::Picture& picture, AVPixelFormat format, bool fullRange) {
    // The spare bytes make pitch and width differ, so code that steps by width writes to the wrong
    // place and fails the comparison.
    auto frame = vel_testing::AllocFrame(format, picture.width, picture.height, 24);
    const bool nv12 = format == AV_PIX_FMT_NV12;
    if (!nv12) {
        // V with a pitch of its own.
        frame->linesize[2] += 40;
        // The old V buffer is too small for the longer rows, so it is replaced. The data pointer
        // must follow, or it would point into freed memory.
        av_buffer_unref(&frame->buf[2]);
        // Rounding up keeps the last chroma row of a picture with an odd height.
        frame->buf[2] = av_buffer_allocz(size_t(frame->linesize[2]) * size_t((picture.height + 1) / 2));
        frame->data[2] = frame->buf[2]->data;
    }
    // For NV12 the V plane is null, because U and V share the second plane.
    const YuvPlanes planes{frame->data[0],     frame->data[1],     nv12 ? nullptr : frame->data[2],
                           frame->linesize[0], frame->linesize[1], nv12 ? 0 : frame->linesize[2]};
    auto fetch = [&](int x, int y) {
        const glm::u8vec4 c = picture.at(x, y);
        return Rgb{float(c.r), float(c.g), float(c.b)};
    };
    // The cast comes before the product, so large pictures cannot overflow an int.
    const long long threads = (long long)BlockCount(picture.width, picture.height) * kThreadsPerBlock;
    for (long long t = 0; t < threads; ++t) {
        int x = 0;
        int y = 0;
        // The grid is made of whole blocks, so threads past the last pixel get false and must
        // write nothing.
        if (PixelOf(t, picture.width, picture.height, &x, &y)) {
            ConvertPixel(fetch, fullRange ? kFull : kVideo, fullRange, x, y, picture.width, picture.height, planes);
        }
    }
    return frame;
}

vel_testing::Picture Flat(glm::u8vec4 colour) {
    return vel_testing::Picture{4, 4, std::vector<glm::u8vec4>(16, colour)};
}

TEST(RgbToYuvTest, BlackAndWhiteGiveTheLevelsOfTheirRange) {
    struct Case {
        glm::u8vec4 colour;
        bool fullRange;
        int y;
    };
    const Case cases[] = {{{0, 0, 0, 255}, false, 16},
                          {{0, 0, 0, 255}, true, 0},
                          {{255, 255, 255, 255}, false, 235},
                          {{255, 255, 255, 255}, true, 255}};
    for (const Case& c : cases) {
        for (AVPixelFormat format : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P}) {
            auto frame = RunGrid(Flat(c.colour), format, c.fullRange);
            // Row 1, column 3 lies away from the origin, so a wrong pitch shows up too.
            EXPECT_EQ(frame->data[0][frame->linesize[0] + 3], c.y) << int(c.colour.r) << " full " << c.fullRange;
            EXPECT_EQ(frame->data[1][frame->linesize[1] + 1], 128);
            // For NV12, byte 1 above is a V and byte 2 here a U; for YUV420P the two lines check U
            // and then V. Greys have no colour, so both are 128 in either range.
            EXPECT_EQ(format == AV_PIX_FMT_NV12 ? frame->data[1][frame->linesize[1] + 2] : frame->data[2][1], 128);
        }
    }
}

TEST(RgbToYuvTest, GradientMatchesSwscaleBt601InBothRanges) {
    vel_testing::Picture gradient{96, 64, std::vector<glm::u8vec4>(96 * 64)};
    for (int y = 0; y < gradient.height; ++y) {
        for (int x = 0; x < gradient.width; ++x) {
            // Blue ends at 255 - 95 * 2 = 65, so it never wraps around.
            gradient.at(x, y) = glm::u8vec4(uint8_t(x * 255 / 95), uint8_t(y * 255 / 63), uint8_t(255 - x * 2), 255);
        }
    }
    for (AVPixelFormat format : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P}) {
        for (bool full : {false, true}) {
            auto ours = RunGrid(gradient, format, full);
            auto expected = vel_testing::SwscaleFromRgba(gradient, format, full);
            const vel_testing::PlaneDifference d = vel_testing::ComparePlanes(*ours, *expected);
            // One level is enough on a smooth gradient; the picture with hard colour edges below
            // is allowed two.
            EXPECT_LE(d.levels, 1) << av_get_pix_fmt_name(format) << " full " << full << ": " << d.where;
        }
    }
}

TEST(RgbToYuvTest, LaunchGeometryCoversEveryPixelOnce) {
    // 3840 * 1920 = 7372800 pixels, divided by 14400 blocks, is 512 per block with nothing left
    // over.
    EXPECT_EQ(BlockCount(3840, 1920), 14400);
    for (auto size : {std::pair<int, int>{1000, 1000}, {3840, 1920}, {7, 3}}) {
        const int w = size.first;
        const int h = size.second;
        std::vector<uint8_t> hits(size_t(w) * size_t(h));
        const long long threads = (long long)BlockCount(w, h) * kThreadsPerBlock;
        // The block count is rounded up, but by less than one block. For 1000 x 1000 that is 1954
        // blocks, or 1000448 threads, of which 448 stay idle.
        EXPECT_LT(threads - (long long)w * h, kThreadsPerBlock);
        for (long long t = 0; t < threads; ++t) {
            int x = -1;
            int y = -1;
            if (PixelOf(t, w, h, &x, &y)) ++hits[size_t(y) * size_t(w) + size_t(x)];
        }
        // Each pixel must be hit exactly once: 0 would be a hole in the picture, 2 a pixel
        // converted twice.
        EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), (long)hits.size()) << w << "x" << h;
    }
}

TEST(RgbToYuvTest, SizesOffTheBlockGridAreConvertedWhole) {
    // 1000 x 1000 is no multiple of 512 pixels; the last rows must be converted too.
    const vel_testing::Picture picture = vel_testing::GradientAndBarsPicture(1000, 1000);
    // Rounding the block count down would leave the last 64 pixels of the final row unconverted:
    // 1953 * 512 = 999936.
    auto frame = RunGrid(picture, AV_PIX_FMT_YUV420P, false);
    auto expected = vel_testing::SwscaleFromRgba(picture, AV_PIX_FMT_YUV420P, false);
    const vel_testing::PlaneDifference d = vel_testing::ComparePlanes(*frame, *expected);
    EXPECT_LE(d.levels, 2) << d.where;
}

}  // namespace
