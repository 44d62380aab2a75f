/*
 * Wraps raw AVFrames in shared_ptrs whose deleter is av_frame_free, so callers do not free frames
 * by hand. Factories that allocate planes fill in the size or sample fields first and call
 * GetBuffer afterwards, because FFmpeg works out the plane sizes from those fields. A frame can
 * still come back without planes, so a caller that needs pixels tests data[0].
 */
#include "av_toolbox/frame_util.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

#include <cerrno>
#include <new>

#include "llog/llog.h"

namespace vel {
namespace {

// Memory that ran out is thrown, so that whoever runs the work can end it as an error; other
// refusals (a size FFmpeg cannot make) leave the frame without planes, as before.
void GetBuffer(AVFrame* frame, int align) {
    if (av_frame_get_buffer(frame, align) == AVERROR(ENOMEM)) throw std::bad_alloc();
}

void FreeFrame(AVFrame* frame) { av_frame_free(&frame); }

std::shared_ptr<AVFrame> Own(AVFrame* frame) { return std::shared_ptr<AVFrame>(frame, &FreeFrame); }

// Compares the line sizes with the plane widths, so padding shows up as a mismatch: at width 100,
// a 4:2:0 frame with line sizes 128, 64, 64 needs packing and one with 100, 50, 50 does not.
// Formats outside the list count as packed.
bool NeedsPacking(const AVFrame& frame) {
    const int w = frame.width;
    const int* l = frame.linesize;
    switch (frame.format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUV422P:
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P: return l[0] != w || 2 * l[1] != w || 2 * l[2] != w;
        case AV_PIX_FMT_YUV444P:
        case AV_PIX_FMT_YUVJ444P: return l[0] != w || l[1] != w || l[2] != w;
        default: return false;
    }
}

}  // namespace

std::shared_ptr<AVFrame> NewAVFrame() {
    AVFrame* frame = av_frame_alloc();
    if (frame == nullptr) throw std::bad_alloc();
    return Own(frame);
}

std::shared_ptr<AVFrame> NewVideoAVFrame(int width, int height, int pixelFormat, int align) {
    auto frame = NewAVFrame();
    frame->width = width;
    frame->height = height;
    frame->format = pixelFormat;
    GetBuffer(frame.get(), align);
    return frame;
}

// For reference-counted frames the clone shares the same buffers, so writing through it changes
// the original's pixels too.
std::shared_ptr<AVFrame> CloneAVFrame(const std::shared_ptr<AVFrame>& frame) {
    AVFrame* dst_frame = av_frame_clone(frame.get());
    if (dst_frame == nullptr) throw std::bad_alloc();
    return Own(dst_frame);
}

std::shared_ptr<AVFrame> NewSilentAudioAVFrame(uint64_t channelLayout, int sampleRate, int sampleCount,
                                               int sampleFormat) {
    auto frame = NewAVFrame();
    // FFmpeg 5.1 carries layouts as AVChannelLayout; callers keep the 64-bit mask.
    av_channel_layout_from_mask(&frame->ch_layout, channelLayout);
    frame->sample_rate = sampleRate;
    frame->nb_samples = sampleCount;
    frame->format = sampleFormat;
    GetBuffer(frame.get(), 1);
    av_samples_set_silence(frame->extended_data, 0, sampleCount, frame->ch_layout.nb_channels,
                           static_cast<AVSampleFormat>(sampleFormat));
    return frame;
}

std::shared_ptr<AVFrame> NewCompactAVFrame(const std::shared_ptr<AVFrame>& frame) {
    if (!NeedsPacking(*frame)) return frame;
    auto copy = NewAVFrame();
    copy->width = frame->width;
    copy->height = frame->height;
    copy->format = frame->format;
    GetBuffer(copy.get(), 1);
    av_frame_copy(copy.get(), frame.get());
    // av_frame_copy moves only the sample data; timestamps and colour tags need this second call.
    av_frame_copy_props(copy.get(), frame.get());
    return copy;
}

std::shared_ptr<AVFrame> NewHWAVFrame(AVBufferRef* hwFramesContext) {
    auto frame = NewAVFrame();
    // The frames context supplies the size and format, which is why a bare frame is enough here.
    av_hwframe_get_buffer(hwFramesContext, frame.get(), 0);
    return frame;
}

// Looks at the dimensions only, not at the planes; the pointer must not be null.
bool IsValidVideoFrame(const std::shared_ptr<AVFrame>& frame) { return frame->width >= 1 && frame->height >= 1; }

bool IsValidAudioFrame(const std::shared_ptr<AVFrame>& frame) {
    return frame->ch_layout.nb_channels >= 1 && frame->sample_rate >= 1 && frame->nb_samples >= 1;
}

}  // namespace vel
