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

    // A frame laid out as NewVideoAVFrame lays it out, its contents left from an earlier use;
    // empty when the size or format cannot be allocated. Frames may outlive the pool.
    std::shared_ptr<AVFrame> Get();
    bool Matches(int width, int height, int pixelFormat) const;

private:
    std::shared_ptr<AVFrame> layout_;
    AVBufferPool* pool_ = nullptr;
};

}  // namespace vel
