/*
 * Hands out frames whose pixel memory comes from an AVBufferPool. The constructor allocates one
 * model frame, and Get copies its size, format, strides and plane offsets onto a pooled buffer.
 * Without a pool or a pooled buffer, Get falls back to an ordinary new frame.
 */
#include "av_toolbox/video_frame_pool.h"

#include "av_toolbox/frame_util.h"

namespace vel {

VideoFramePool::VideoFramePool(int width, int height, int pixelFormat, int align)
    : width_(width), height_(height), pixelFormat_(pixelFormat), align_(align) {
    // One frame allocated the usual way gives the planes' strides and offsets in a single buffer.
    std::shared_ptr<AVFrame> layout = NewVideoAVFrame(width, height, pixelFormat, align);
    // Offsets from one base work only if all planes share one buffer. Otherwise pool_ stays null.
    if (!layout->buf[0] || layout->buf[1]) return;
    layout_ = layout;
    pool_ = av_buffer_pool_init(layout_->buf[0]->size, av_buffer_alloc);
}

VideoFramePool::~VideoFramePool() { av_buffer_pool_uninit(&pool_); }

bool VideoFramePool::Matches(int width, int height, int pixelFormat) const {
    return width_ == width && height_ == height && pixelFormat_ == pixelFormat;
}

std::shared_ptr<AVFrame> VideoFramePool::Get() {
    if (!pool_) return NewVideoAVFrame(width_, height_, pixelFormat_, align_);
    std::shared_ptr<AVFrame> frame = NewAVFrame();
    frame->buf[0] = av_buffer_pool_get(pool_);
    if (!frame->buf[0]) return NewVideoAVFrame(width_, height_, pixelFormat_, align_);
    frame->width = layout_->width;
    frame->height = layout_->height;
    frame->format = layout_->format;
    uint8_t* const base = layout_->buf[0]->data;
    for (int i = 0; i < AV_NUM_DATA_POINTERS && layout_->data[i]; ++i) {
        frame->linesize[i] = layout_->linesize[i];
        // Each plane keeps its distance from the buffer start: one 5000 bytes into the model
        // starts 5000 bytes into this buffer.
        frame->data[i] = frame->buf[0]->data + (layout_->data[i] - base);
    }
    frame->extended_data = frame->data;
    return frame;
}

}  // namespace vel
