// Pictures of one size and format whose memory is handed out again once their last holder lets
// them go: a picture of megabytes allocated anew for every frame is fresh pages to fault in and
// zero, every frame.
#pragma once

#include <memory>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

namespace vel {

class VideoFramePool {
public:
    VideoFramePool(int width, int height, int pixelFormat, int align);
    ~VideoFramePool();
    VideoFramePool(const VideoFramePool&) = delete;
    VideoFramePool& operator=(const VideoFramePool&) = delete;

    // A frame laid out as NewVideoAVFrame lays it out, its contents left from an earlier use; a
    // new frame of its own when the layout is not one buffer. Frames may outlive the pool.
    std::shared_ptr<AVFrame> Get();
    bool Matches(int width, int height, int pixelFormat) const;

private:
    const int width_;
    const int height_;
    const int pixelFormat_;
    const int align_;
    std::shared_ptr<AVFrame> layout_;
    AVBufferPool* pool_ = nullptr;
};

}  // namespace vel
