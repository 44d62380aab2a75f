// Converts decoded frames to one output size and pixel format with libswscale.
#pragma once

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace vel {

class Scaler {
public:
    Scaler(int dstWidth, int dstHeight, int dstFormat, int swsFlags);
    ~Scaler();
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;

    // Makes the context for frames like this one when none exists; whether a context exists.
    bool Init(const std::shared_ptr<AVFrame>& frame);
    // The height of the output on success (output set), a negative code otherwise (output empty).
    // A frame of another size, format or colour tags than the context was made for gets a new
    // context. YUV going to RGB is read with the frame's matrix and range (untagged: BT.601).
    int ScaleFrame(const std::shared_ptr<AVFrame>& in, std::shared_ptr<AVFrame>& out);

private:
    bool MakeContext(const AVFrame& frame);

    int dstWidth_;
    int dstHeight_;
    int swsFlags_;
    int dstFormat_;
    SwsContext* swsContext_ = nullptr;
    int srcWidth_ = 0;
    int srcHeight_ = 0;
    int srcFormat_ = -1;
    int srcColorSpace_ = -1;
    int srcColorRange_ = -1;
};

}  // namespace vel
