// YUV frames going to RGB are read with their own matrix and range.
#include "av_toolbox/scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "av_toolbox/frame_util.h"

namespace {

// Even, so that the 4:2:0 chroma planes come to exactly 8 by 8.
constexpr int kSize = 16;

// A flat 4:2:0 frame of one Y, Cb, Cr value.
std::shared_ptr<AVFrame> Flat(AVPixelFormat format, int y, int cb, int cr, AVColorSpace space, AVColorRange range) {
    auto frame = vel::NewVideoAVFrame(kSize, kSize, format, 32);
    // Filled row by row, because the stride may be larger than the 16 visible bytes.
    for (int row = 0; row < kSize; ++row) std::memset(frame->data[0] + row * frame->linesize[0], y, kSize);
    for (int row = 0; row < kSize / 2; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], cb, kSize / 2);
        std::memset(frame->data[2] + row * frame->linesize[2], cr, kSize / 2);
    }
    frame->colorspace = space;
    frame->color_range = range;
    return frame;
}

// R, G, B of the YUV value by the matrix's luma weights (kr, kb), in video or full range.
void Expected(int y, int cb, int cr, double kr, double kb, bool full, double rgb[3]) {
    // Video range puts luma on 16 to 235 (219 steps) and chroma on 16 to 240 (224 steps), centred
    // on 128. A luma of 120 becomes 0.475 in video range and 0.471 in full range.
    const double l = full ? y / 255.0 : (y - 16) / 219.0;
    const double u = full ? (cb - 128) / 255.0 : (cb - 128) / 224.0;
    const double v = full ? (cr - 128) / 255.0 : (cr - 128) / 224.0;
    const double kg = 1 - kr - kb;
    const double r = l + 2 * (1 - kr) * v;
    const double b = l + 2 * (1 - kb) * u;
    // Red and blue follow directly from the colour differences. Green is what remains of l = kr *
    // r + kg * g + kb * b, so it has to come last.
    const double g = (l - kr * r - kb * b) / kg;
    const double values[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) rgb[i] = std::fmin(255.0, std::fmax(0.0, values[i] * 255.0));
}

TEST(ScalerTest, YuvToRgbFollowsTheFramesMatrixAndRange) {
    struct Case {
        AVPixelFormat format;
        AVColorSpace space;
        AVColorRange range;
        double kr, kb;
        bool full;
    };
    // Untagged YUV420P is expected to convert with the 0.299 and 0.114 weights in video range.
    // YUVJ420P means full range by its format alone, even when the range tag is unspecified.
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0.2126, 0.0722, false},
        {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 0.2126, 0.0722, true},
        {AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 0.299, 0.114, false},
        {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0.299, 0.114, false},
        {AV_PIX_FMT_YUVJ420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0.299, 0.114, true},
        {AV_PIX_FMT_YUVJ420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 0.2126, 0.0722, true},
    };
    // One scaler for all: a change of tags alone must give a new conversion.
    vel::Scaler scaler(kSize, kSize, AV_PIX_FMT_RGB24, SWS_POINT);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " space " + std::to_string(c.space) + " range " +
                     std::to_string(c.range));
        // These values keep all channels off the limits of 0 and 255, where clamping would hide a
        // wrong matrix. In video range the BT.709 weights give about 232, 96, 41, while the 0.299
        // and 0.114 weights give a red of about 220.
        const int y = 120, cb = 90, cr = 190;
        std::shared_ptr<AVFrame> out;
        ASSERT_GE(scaler.ScaleFrame(Flat(c.format, y, cb, cr, c.space, c.range), out), 0);
        ASSERT_NE(out, nullptr);
        double expected[3];
        Expected(y, cb, cr, c.kr, c.kb, c.full, expected);
        // The pixel at row 8, column 8, with three bytes per RGB24 pixel. The picture is flat, so
        // one pixel from the middle stands for it.
        const uint8_t* pixel = out->data[0] + (kSize / 2) * out->linesize[0] + (kSize / 2) * 3;
        // The tolerance leaves room for integer rounding in the scaler, yet is well below the 12
        // steps of red between the two matrices.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(pixel[i], expected[i], 2.5) << "channel " << i;
    }
}

}  // namespace
