// Shared AVFrame factories: each frame is freed by av_frame_free when its last holder lets go.
// They throw std::bad_alloc when memory runs out.
#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

namespace vel {

std::shared_ptr<AVFrame> NewAVFrame();
std::shared_ptr<AVFrame> NewVideoAVFrame(int width, int height, int pixelFormat, int align);
std::shared_ptr<AVFrame> CloneAVFrame(const std::shared_ptr<AVFrame>& frame);
std::shared_ptr<AVFrame> NewSilentAudioAVFrame(uint64_t channelLayout, int sampleRate, int sampleCount,
                                               int sampleFormat);
// The frame itself when its planar YUV planes are tightly packed, otherwise a packed copy.
std::shared_ptr<AVFrame> NewCompactAVFrame(const std::shared_ptr<AVFrame>& frame);
std::shared_ptr<AVFrame> NewHWAVFrame(AVBufferRef* hwFramesContext);

bool IsValidVideoFrame(const std::shared_ptr<AVFrame>& frame);
bool IsValidAudioFrame(const std::shared_ptr<AVFrame>& frame);

}  // namespace vel
