/*
 * Scales frames through one cached swscale context, which ScaleFrame replaces whenever the input
 * stops matching it. MakeContext stores the properties of the frame it was given, and ScaleFrame
 * compares each new frame with them. Calling Init first is optional, as ScaleFrame makes a missing
 * context itself. The cached context is changed without a lock, so calls on one object must not
 * overlap.
 */
#include "av_toolbox/scaler.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "av_toolbox/ffmpeg_util.h"
#include "av_toolbox/frame_util.h"
#include "llog/llog.h"

namespace vel {
namespace {
constexpr const char* kTag = "scaler";

// These formats mean full range by themselves, even when the frame's colour range is left
// untagged.
bool IsFullRangeFormat(int format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P: return true;
        default: return false;
    }
}
}  // namespace

Scaler::Scaler(int dstWidth, int dstHeight, int dstFormat, int swsFlags)
    : dstWidth_(dstWidth), dstHeight_(dstHeight), swsFlags_(swsFlags), dstFormat_(dstFormat) {}

Scaler::~Scaler() {
    if (swsContext_) sws_freeContext(swsContext_);
}

bool Scaler::MakeContext(const AVFrame& frame) {
    if (swsContext_) sws_freeContext(swsContext_);
    swsContext_ =
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), dstWidth_, dstHeight_,
                       static_cast<AVPixelFormat>(dstFormat_), swsFlags_, nullptr, nullptr, nullptr);
    // Stored before the null test below; a failed attempt is still retried, because ScaleFrame
    // also checks swsContext_.
    srcWidth_ = frame.width;
    srcHeight_ = frame.height;
    srcFormat_ = frame.format;
    srcColorSpace_ = frame.colorspace;
    srcColorRange_ = frame.color_range;
    if (!swsContext_) return false;
    const AVPixFmtDescriptor* src = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    const AVPixFmtDescriptor* dst = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(dstFormat_));
    if (src && dst && !(src->flags & AV_PIX_FMT_FLAG_RGB) && (dst->flags & AV_PIX_FMT_FLAG_RGB)) {
        // swscale reads every YUV input as BT.601 unless told the frame's own matrix and range.
        const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG || IsFullRangeFormat(frame.format);
        // Output range 1 gives RGB from 0 to 255. Brightness 0 changes nothing, and 1 << 16 is 1.0
        // in 16.16 fixed point, so contrast and saturation stay as they are too.
        sws_setColorspaceDetails(swsContext_, sws_getCoefficients(frame.colorspace), fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    return true;
}

bool Scaler::Init(const std::shared_ptr<AVFrame>& frame) {
    if (!swsContext_) MakeContext(*frame);
    return swsContext_ != nullptr;
}

int Scaler::ScaleFrame(const std::shared_ptr<AVFrame>& in, std::shared_ptr<AVFrame>& out) {
    // A context made for another size or format would read past the input's planes.
    if (!swsContext_ || in->width != srcWidth_ || in->height != srcHeight_ || in->format != srcFormat_ ||
        in->colorspace != srcColorSpace_ || in->color_range != srcColorRange_) {
        if (!MakeContext(*in)) {
            STLOGE(kTag, "scale err: no context for %dx%d format %d", in->width, in->height, in->format);
            out.reset();
            return AVERROR(EINVAL);
        }
    }
    auto frame = NewVideoAVFrame(dstWidth_, dstHeight_, dstFormat_, 32);
    // Exhausted memory has already been thrown by NewVideoAVFrame; this catches a frame left
    // without planes.
    if (!frame->data[0]) {
        STLOGE(kTag, "scale err:%s", AVErrorString(AVERROR(ENOMEM)).c_str());
        out.reset();
        return AVERROR(ENOMEM);
    }
    const int ret = sws_scale(swsContext_, in->data, in->linesize, 0, in->height, frame->data, frame->linesize);
    if (ret < 0) {
        STLOGE(kTag, "scale err:%s", AVErrorString(ret).c_str());
        out.reset();
        return ret;
    }
    av_frame_copy_props(frame.get(), in.get());
    // Assigned after the last use of in, so the same pointer may be passed for both.
    out = frame;
    return ret;
}

}  // namespace vel
