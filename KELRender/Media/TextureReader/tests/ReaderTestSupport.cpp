/*
 * Makes the reader tests' picture, converts it with swscale as an independent reference, and finds
 * the largest difference between two frames. A test usually passes the picture through the code
 * under test and through SwscaleFromRgba, then gives both frames to ComparePlanes and sets its own
 * tolerance on the result. Failed set-up steps are reported through the test framework.
 */
#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vel_testing {

vel_testing::Picture GradientAndBarsPicture(int width, int height) {
    vel_testing::Picture p{width, height, std::vector<glm::u8vec4>(size_t(width) * size_t(height))};
    const glm::u8vec4 bars[] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},     {0, 255, 255, 255},
                                {255, 0, 255, 255}, {255, 255, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (y < height / 2) {
                // Red rises and blue falls from left to right, green rises downwards. At 96 x 150,
                // x = 95 gives 95 * 255 / 95 = 255 and y = 74 gives 74 * 255 / 74 = 255. The
                // divisors need a width of at least 2 and a height of at least 4.
                p.at(x, y) = glm::u8vec4(uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height / 2 - 1)),
                                         uint8_t(255 - x * 255 / (width - 1)), 255);
            } else {
                // Column 56 gives bar 7, black, and column 64 starts again with red. Bars of even
                // width keep each horizontal chroma pair within one colour.
                p.at(x, y) = bars[(x / 8) % 8];
            }
        }
    }
    return p;
}

std::shared_ptr<AVFrame> SwscaleFromRgba(const vel_testing::Picture& picture, AVPixelFormat format, bool fullRange) {
    const int w = picture.width;
    const int h = picture.height;
    std::shared_ptr<AVFrame> out(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    out->format = format;
    out->width = w;
    out->height = h;
    // Format and size must be set before this call, which works out the planes from them;
    // alignment 0 lets FFmpeg choose.
    EXPECT_EQ(av_frame_get_buffer(out.get(), 0), 0);
    // The size stays the same, so the area filter only matters for averaging chroma; the full
    // chroma input flag makes it use every source pixel.
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, format,
                                     SWS_AREA | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    EXPECT_NE(sws, nullptr);
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    const bool full = fullRange || format == AV_PIX_FMT_YUVJ420P;
    // The source is always full-range RGB. Brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed
    // point, leave the picture unadjusted.
    sws_setColorspaceDetails(sws, bt601, 1, bt601, full ? 1 : 0, 0, 1 << 16, 1 << 16);
    const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(picture.pixels.data()), nullptr, nullptr, nullptr};
    const int srcStride[4] = {w * 4, 0, 0, 0};
    sws_scale(sws, src, srcStride, 0, h, out->data, out->linesize);
    sws_freeContext(sws);
    return out;
}

PlaneDifference ComparePlanes(const AVFrame& a, const AVFrame& b) {
    PlaneDifference worst;
    if (a.format != b.format || a.width != b.width || a.height != b.height) {
        // 256 is more than two bytes can differ, so every sensible tolerance fails.
        worst.levels = 256;
        worst.where = "frames differ in format or size";
        return worst;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(a.format));
    for (int p = 0; p < 4 && a.data[p]; ++p) {
        // Only the bytes that carry picture data are compared; padding up to linesize may differ
        // freely.
        const int bytes = av_image_get_linesize(AVPixelFormat(a.format), a.width, p);
        // Chroma rows round up: a 4:2:0 frame 3 rows high has 2. Planes 0 and 3, luma and alpha,
        // have full height.
        const int rows = p == 0 || p == 3 ? a.height : AV_CEIL_RSHIFT(a.height, desc->log2_chroma_h);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < bytes; ++x) {
                const int d = std::abs(int(a.data[p][y * a.linesize[p] + x]) - int(b.data[p][y * b.linesize[p] + x]));
                // Strictly greater keeps the first place where the worst difference occurs; equal
                // frames leave 0 and an empty text.
                if (d > worst.levels) {
                    worst.levels = d;
                    worst.where = "plane " + std::to_string(p) + " byte " + std::to_string(x) + " row " +
                                  std::to_string(y) + ": " + std::to_string(a.data[p][y * a.linesize[p] + x]) + " vs " +
                                  std::to_string(b.data[p][y * b.linesize[p] + x]);
                }
            }
        }
    }
    return worst;
}

}  // namespace vel_testing
