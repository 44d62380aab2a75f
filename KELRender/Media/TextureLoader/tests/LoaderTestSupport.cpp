/*
 * Supplies the loader tests with pictures and with two independent RGBA conversions of them.
 * Frames are allocated, re-strided or decoded here and wrapped into samples; SwscaleRgba converts
 * one on the CPU and ConvertOnGpu converts a texture frame through the pool and reads it back.
 * Both return tightly packed pixels, which Compare reduces to the single worst difference and its
 * position.
 */
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TestMedia.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/MediaAsset.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/reader/MediaAssetReaderOutput.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vel_testing {

namespace {
// The shared pointer owns the frame. av_frame_free wants the address of a pointer and nulls it,
// which here is the deleter's own copy.
std::shared_ptr<AVFrame> Wrap(AVFrame* f) {
    return std::shared_ptr<AVFrame>(f, [](AVFrame* p) { av_frame_free(&p); });
}
}  // namespace

std::shared_ptr<vel::MediaSample> SampleOf(const std::shared_ptr<AVFrame>& frame) {
    return std::make_shared<vel::MediaSample>(frame);
}

std::shared_ptr<AVFrame> AllocFrame(AVPixelFormat format, int width, int height, int extraBytesPerRow) {
    auto frame = Wrap(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (extraBytesPerRow == 0) {
        EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        return frame;
    }
    // Strides are built by hand to get rows of an exact length. For YUV420P at 33 x 17 with 5
    // extra bytes, the tight strides 33, 17, 17 become 38, 22, 22, over 17, 9 and 9 rows.
    int tight[4] = {};
    av_image_fill_linesizes(tight, format, width);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // A tight size of 0 marks the end of the format's planes, so NV12 stops after two. Planes 1
    // and 2 have chroma height, rounded up; plane 3 is alpha at full height.
    for (int p = 0; p < 4 && tight[p] > 0; ++p) {
        const int rows = p == 0 || p == 3 ? height : AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
        frame->linesize[p] = tight[p] + extraBytesPerRow;
        frame->buf[p] = av_buffer_allocz(size_t(frame->linesize[p]) * size_t(rows));
        frame->data[p] = frame->buf[p]->data;
    }
    return frame;
}

std::shared_ptr<AVFrame> Restride(const AVFrame& frame, int extraBytesPerRow) {
    auto copy = AllocFrame(AVPixelFormat(frame.format), frame.width, frame.height, extraBytesPerRow);
    // Copies row by row with each frame's own stride, so the padding may differ. The properties
    // are copied separately, as they carry the colour range and colour space the loaders read.
    EXPECT_EQ(av_frame_copy(copy.get(), &frame), 0);
    av_frame_copy_props(copy.get(), &frame);
    return copy;
}

std::vector<std::shared_ptr<AVFrame>> DecodeFrames(const std::string& path, int count) {
    vel::InitFFmpeg();
    auto asset = std::make_shared<vel::MediaAsset>(path);
    EXPECT_EQ(asset->Open(), nullptr) << path;
    auto reader = std::make_shared<vel::MediaAssetReader>(asset);
    auto tracks = asset->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
    std::vector<std::shared_ptr<AVFrame>> frames;
    // The failure is recorded and the function left, because tracks.front() below needs a track.
    if (tracks.empty()) {
        ADD_FAILURE() << "no video in " << path;
        return frames;
    }
    auto output = std::make_shared<vel::MediaAssetReaderFrameOutput>(tracks.front(), vel::OutputSettings{});
    reader->AddOutput(output);
    EXPECT_EQ(reader->StartReading(), nullptr);
    while (int(frames.size()) < count) {
        std::shared_ptr<vel::MediaSample> sample;
        auto error = output->NextSample(sample);
        EXPECT_EQ(error, nullptr) << path;
        // A null sample without an error ends the loop quietly, so a file with fewer frames gives
        // a shorter result than count.
        if (error || !sample) break;
        frames.push_back(sample->GetFrame());
    }
    reader->RemoveOutput(output);
    return frames;
}

void RunFFmpeg(const std::string& input, const std::vector<std::string>& args, const std::string& output) {
    // -nostdin and -y keep the command from waiting for an answer, also when the output exists
    // already.
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", input};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(output);
    int exitCode = -1;
    const std::string said = vel_testing::RunProgram(argv, &exitCode);
    // The assertion returns from this function only; the calling test is marked failed but carries
    // on.
    ASSERT_EQ(exitCode, 0) << output << ": " << said;
}

Pixels SwscaleRgba(const AVFrame& source, bool bt709, bool fullRange) {
    // At odd widths swscale spreads the last chroma column over the picture instead of pairing
    // chroma column c with pixels 2c and 2c + 1: it converts the picture one pixel wider, the last
    // pixel repeated, and the extra column is dropped.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(source.format));
    const bool widen = (source.width & 1) && desc->log2_chroma_w == 1;
    std::shared_ptr<AVFrame> wide;
    if (widen) {
        // A picture 5 pixels wide becomes 6 wide. Both widths have 3 chroma columns, so the chroma
        // is copied as it is and only luma needs a new column.
        wide = AllocFrame(AVPixelFormat(source.format), source.width + 1, source.height);
        for (int p = 0; p < 3 && source.data[p]; ++p) {
            const int rows = p == 0 ? source.height : AV_CEIL_RSHIFT(source.height, desc->log2_chroma_h);
            // The two strides can differ, and the shorter one bounds the copy within both rows.
            const int bytes = std::min(source.linesize[p], wide->linesize[p]);
            for (int y = 0; y < rows; ++y) {
                uint8_t* row = wide->data[p] + ptrdiff_t(y) * wide->linesize[p];
                memcpy(row, source.data[p] + ptrdiff_t(y) * source.linesize[p], size_t(bytes));
                // Has to follow the copy, which may have put a padding byte of the source in this
                // column.
                if (p == 0) row[source.width] = row[source.width - 1];
            }
        }
    }
    const AVFrame& frame = widen ? *wide : source;
    const int w = frame.width;
    const int h = frame.height;
    // Input and output have the same size, so nothing is scaled; point sampling takes chroma
    // samples as they are instead of blending neighbours.
    SwsContext* sws = sws_getContext(w, h, AVPixelFormat(frame.format), w, h, AV_PIX_FMT_RGBA,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    EXPECT_NE(sws, nullptr);
    const int* coefficients = sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    // Set before scaling, as it selects the matrix and the source range. The output is full range,
    // with brightness 0 and with contrast and saturation at 1.0, which is 1 << 16 in 16.16 fixed
    // point.
    sws_setColorspaceDetails(sws, coefficients, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
    Pixels out(size_t(w) * size_t(h));
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    sws_scale(sws, frame.data, frame.linesize, 0, h, dst, dstStride);
    sws_freeContext(sws);
    if (widen) {
        Pixels cropped;
        for (int y = 0; y < h; ++y) {
            // Rows in out are w pixels long, the widened width. For a source 5 wide, 5 of every 6
            // pixels are kept.
            cropped.insert(cropped.end(), out.begin() + ptrdiff_t(y) * w,
                           out.begin() + ptrdiff_t(y) * w + source.width);
        }
        return cropped;
    }
    return out;
}

Pixels ConvertOnGpu(Oryol::Gfx* gfx, kelrender::ColorConverterPool& pool, kelrender::TextureFrame& frame) {
    const int w = frame.GetWidth();
    const int h = frame.GetHeight();
    // The target and pass are created under this label, so destroying the popped label at the end
    // frees both. That has to wait until the pixels are read back.
    gfx->PushResourceLabel();
    const Oryol::Id target = gfx->CreateTexture(Oryol::TextureSetup::RenderTarget2D(w, h));
    const Oryol::Id pass = gfx->CreatePass(Oryol::PassSetup::From(target));
    Pixels out(size_t(w) * size_t(h));
    std::shared_ptr<kelrender::ColorConverter> converter = pool.Acquire(frame);
    EXPECT_TRUE(converter);
    if (converter) {
        EXPECT_EQ(frame.ConfigConverter(converter), 0);
        gfx->BeginPassById(pass);
        converter->Convert();
        gfx->EndPass();
        // Bottom row first in GL, which is the picture's first row: planes are uploaded top row first.
        gfx->ReadPixels(0, 0, w, h, Oryol::PixelFormat::RGBA8, out.data(), pass, 0);
        // Returned to the pool so that a later call with a frame of the same key can use it again.
        pool.Put(converter);
    }
    gfx->DestroyResources(gfx->PopResourceLabel());
    return out;
}

Difference Compare(const Pixels& a, const Pixels& b, int width, int columns) {
    Difference worst;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Columns from this one on are skipped, for instance an odd last column: with width 33 and
        // columns 32, index 32 is left out and index 33 is x 0 of row 1.
        if (int(i % size_t(width)) >= columns) continue;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(a[i][c]) - int(b[i][c]));
            // Strictly greater, so among equal differences the first in reading order is reported.
            // Alpha is not compared.
            if (d > worst.levels) worst = {d, int(i % size_t(width)), int(i / size_t(width))};
        }
    }
    return worst;
}

int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping hits count: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace vel_testing
