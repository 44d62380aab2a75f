#include "Media/TextureReader/OryolTextureReader.h"

#include <libyuv.h>

#include <cstring>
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

AVFrame* OryolTextureReader::Scratch(std::shared_ptr<AVFrame>& frame, AVPixelFormat format, int alignment) {
    if (!frame) frame = AllocVideoFrame(format, width_, height_, alignment);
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
    AVFrame* rgba = inPlace ? frame.get() : Scratch(rgba_, AV_PIX_FMT_RGBA, 1);
    if (rgba == nullptr) return false;

    // A pass is read as GL stores it, bottom row first, and the conversion below reads its rows
    // bottom-up (libyuv's negative height). The default framebuffer may be multisampled, which GL
    // cannot read directly: it goes through the flipped copy.
    const bool direct = sourcePass.IsValid();
    if (!direct) {
        if (!FlipTarget()) return false;
        target_.CopyFlipped(sourcePass);
    }
    gfx_->ReadPixels(0, 0, w, h, Oryol::PixelFormat::RGBA8, rgba->data[0], direct ? sourcePass : target_.GetPass(), 0);
    const int rows = direct ? -h : h;

    // GL's RGBA bytes are libyuv's ABGR.
    const uint8_t* src = rgba->data[0];
    const int srcStride = rgba->linesize[0];
    uint8_t* const* d = frame->data;
    const int* l = frame->linesize;
    switch (format) {
        case AV_PIX_FMT_RGBA:
            if (!inPlace) {
                libyuv::ARGBCopy(src, srcStride, d[0], l[0], w, rows);
            } else if (direct) {
                FlipRowsInPlace(d[0], l[0], 4 * w, h);
            }
            return true;
        case AV_PIX_FMT_NV12:
            if (frame->color_range == AVCOL_RANGE_JPEG) {
                AVFrame* planar = Scratch(planar_, AV_PIX_FMT_YUV420P, 32);
                if (planar == nullptr) return false;
                libyuv::ABGRToJ420(src, srcStride, planar->data[0], planar->linesize[0], planar->data[1],
                                   planar->linesize[1], planar->data[2], planar->linesize[2], w, rows);
                libyuv::I420ToNV12(planar->data[0], planar->linesize[0], planar->data[1], planar->linesize[1],
                                   planar->data[2], planar->linesize[2], d[0], l[0], d[1], l[1], w, h);
            } else {
                libyuv::ABGRToNV12(src, srcStride, d[0], l[0], d[1], l[1], w, rows);
            }
            return true;
        case AV_PIX_FMT_YUV420P:
            libyuv::ABGRToI420(src, srcStride, d[0], l[0], d[1], l[1], d[2], l[2], w, rows);
            return true;
        default:  // AV_PIX_FMT_YUVJ420P
            libyuv::ABGRToJ420(src, srcStride, d[0], l[0], d[1], l[1], d[2], l[2], w, rows);
            return true;
    }
}

}  // namespace kelrender
