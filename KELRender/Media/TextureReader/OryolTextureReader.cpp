#include "Media/TextureReader/OryolTextureReader.h"

#include <libyuv.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <vector>

#include "Core/AppContext.h"
#include "Gfx/Gfx.h"
#include "editor2/MediaSample.h"
#include "llog/llog.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace kelrender {

namespace {

constexpr int kBands = 16;
constexpr int kRingBands = 4;

// Turns a picture of `height` rows upside down where it lies.
void FlipRowsInPlace(uint8_t* data, int stride, int rowBytes, int height) {
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = data + ptrdiff_t(top) * stride;
        uint8_t* b = data + ptrdiff_t(bottom) * stride;
        std::memcpy(row.data(), a, size_t(rowBytes));
        std::memcpy(a, b, size_t(rowBytes));
        std::memcpy(b, row.data(), size_t(rowBytes));
    }
}

}  // namespace

std::shared_ptr<AVFrame> AllocVideoFrame(AVPixelFormat format, int width, int height, int alignment) {
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (!frame) return nullptr;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), alignment) < 0) return nullptr;
    return frame;
}

bool EnsureFrameBuffer(AVFrame* frame, int width, int height) {
    if (frame->buf[0] != nullptr) {
        // Writing a picture of the target size into a smaller buffer would overrun it.
        if (frame->width != width || frame->height != height) {
            LLOG(ERROR) << "frame of " << frame->width << "x" << frame->height << " cannot take a picture of " << width
                        << "x" << height;
            return false;
        }
        return true;
    }
    frame->width = width;
    frame->height = height;
    return av_frame_get_buffer(frame, 0) >= 0;
}

void OryolTextureReader::Init(Oryol::AppContext* context, int32_t width, int32_t height) {
    appContext_ = context;
    width_ = width;
    height_ = height;
    gfx_ = context->GetGfx();
}

bool OryolTextureReader::FlipTarget() {
    if (!target_.IsValid()) {
        target_.Create(gfx_, width_, height_);
        gfx_->ResetStateCache();
    }
    return target_.IsValid();
}


std::vector<AVPixelFormat> OryolTextureReader::GetSupportedPixelFormats() const {
    return {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_RGBA};
}

AVFrame* OryolTextureReader::Scratch(std::shared_ptr<AVFrame>& frame, AVPixelFormat format, int width, int height,
                                     int alignment) {
    if (!frame || frame->width != width || frame->height != height) {
        frame = AllocVideoFrame(format, width, height, alignment);
    }
    return frame.get();
}

bool OryolTextureReader::ReadFrame(const std::shared_ptr<vel::MediaSample>& sample, const Oryol::Id& sourcePass) {
    if (!sample || gfx_ == nullptr) return false;
    const int w = width_;
    const int h = height_;
    std::shared_ptr<AVFrame> frame = sample->GetFrame();
    if (!frame) {
        frame = AllocVideoFrame(AV_PIX_FMT_YUV420P, w, h, 0);
        if (!frame) return false;
        sample->SetFrame(frame);
    } else if (!EnsureFrameBuffer(frame.get(), w, h)) {
        return false;
    }
    const int format = frame->format;
    if (format != AV_PIX_FMT_RGBA && format != AV_PIX_FMT_NV12 && format != AV_PIX_FMT_YUV420P &&
        format != AV_PIX_FMT_YUVJ420P) {
        return false;
    }

    // RGBA with packed rows is read in place.
    const bool inPlace = format == AV_PIX_FMT_RGBA && frame->linesize[0] == 4 * w;

    // A pass is read as GL stores it, bottom row first, and the conversion reads its rows bottom-up.
    // The default framebuffer may be multisampled, which GL cannot read directly: it goes through
    // the flipped copy, whose rows come top row first.
    const bool direct = sourcePass.IsValid();
    if (!direct) {
        if (!FlipTarget()) return false;
        target_.CopyFlipped(sourcePass);
    }
    const Oryol::Id readPass = direct ? sourcePass : target_.GetPass();
    if (inPlace) {
        gfx_->ReadPixels(0, 0, w, h, Oryol::PixelFormat::RGBA8, frame->data[0], readPass, 0);
        if (direct) FlipRowsInPlace(frame->data[0], frame->linesize[0], 4 * w, h);
        return true;
    }
    AVFrame* planar = nullptr;
    if (format == AV_PIX_FMT_NV12 && frame->color_range == AVCOL_RANGE_JPEG) {
        planar = Scratch(planar_, AV_PIX_FMT_YUV420P, w, h, 32);
        if (planar == nullptr) return false;
    }

    // Bands of whole chroma rows: while GL reads one band, the bands read before it are converted
    // on their own threads. Each band's conversion is the whole picture's for its rows. The bands
    // go through a ring of a few band buffers, a fraction of the picture's RGBA.
    const int bands = std::max(1, std::min(kBands, h / 16));
    const int bandRows = ((h + bands - 1) / bands + 1) & ~1;
    const int slots = std::min(kRingBands, bands);
    AVFrame* ring = Scratch(rgba_, AV_PIX_FMT_RGBA, w, slots * bandRows, 1);
    if (ring == nullptr) return false;
    const int stride = ring->linesize[0];
    std::vector<std::future<void>> conversions;
    for (int band = 0, r0 = 0; r0 < h; ++band, r0 += bandRows) {
        const int r1 = std::min(h, r0 + bandRows);
        // The slot's last conversion has to be done before GL writes the slot again.
        if (band >= slots) conversions[size_t(band - slots)].get();
        uint8_t* slot = ring->data[0] + ptrdiff_t(band % slots) * bandRows * stride;
        // Picture rows r0..r1 are GL rows h - r1 .. h - r0 of a pass read directly, bottom row first.
        gfx_->ReadPixels(0, direct ? h - r1 : r0, w, r1 - r0, Oryol::PixelFormat::RGBA8, slot, readPass, 0);
        const uint8_t* src = direct ? slot + ptrdiff_t(r1 - r0 - 1) * stride : slot;
        const int step = direct ? -stride : stride;
        conversions.push_back(
            std::async(std::launch::async, [=, &frame] { ConvertBand(src, step, *frame, planar, r0, r1 - r0); }));
    }
    for (size_t i = size_t(std::max(0, int(conversions.size()) - slots)); i < conversions.size(); ++i) {
        conversions[i].get();
    }
    return true;
}

void OryolTextureReader::ConvertBand(const uint8_t* src, int srcStride, const AVFrame& frame, const AVFrame* planar,
                                     int row, int rows) {
    // GL's RGBA bytes are libyuv's ABGR.
    const int w = frame.width;
    const int c = row / 2;
    uint8_t* y = frame.data[0] + ptrdiff_t(row) * frame.linesize[0];
    const int* l = frame.linesize;
    switch (frame.format) {
        case AV_PIX_FMT_RGBA: libyuv::ARGBCopy(src, srcStride, y, l[0], w, rows); return;
        case AV_PIX_FMT_NV12: {
            uint8_t* uv = frame.data[1] + ptrdiff_t(c) * l[1];
            if (planar != nullptr) {
                const int* pl = planar->linesize;
                uint8_t* py = planar->data[0] + ptrdiff_t(row) * pl[0];
                uint8_t* pu = planar->data[1] + ptrdiff_t(c) * pl[1];
                uint8_t* pv = planar->data[2] + ptrdiff_t(c) * pl[2];
                libyuv::ABGRToJ420(src, srcStride, py, pl[0], pu, pl[1], pv, pl[2], w, rows);
                libyuv::I420ToNV12(py, pl[0], pu, pl[1], pv, pl[2], y, l[0], uv, l[1], w, rows);
            } else {
                libyuv::ABGRToNV12(src, srcStride, y, l[0], uv, l[1], w, rows);
            }
            return;
        }
        case AV_PIX_FMT_YUV420P:
            libyuv::ABGRToI420(src, srcStride, y, l[0], frame.data[1] + ptrdiff_t(c) * l[1], l[1],
                               frame.data[2] + ptrdiff_t(c) * l[2], l[2], w, rows);
            return;
        default:  // AV_PIX_FMT_YUVJ420P
            libyuv::ABGRToJ420(src, srcStride, y, l[0], frame.data[1] + ptrdiff_t(c) * l[1], l[1],
                               frame.data[2] + ptrdiff_t(c) * l[2], l[2], w, rows);
            return;
    }
}

}  // namespace kelrender
