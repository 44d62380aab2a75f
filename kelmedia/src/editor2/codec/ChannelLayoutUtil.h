// The media layer keeps channel layouts as 64-bit FFmpeg masks; FFmpeg 5 frames, resamplers and
// filters speak AVChannelLayout. These helpers convert at that boundary.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace vel {

// The frame's layout as a mask. A layout without a channel order (only a count) reads as the
// default layout for that count; 0 when the frame has no channels.
uint64_t FrameChannelLayoutMask(const AVFrame* frame);
int FrameChannelCount(const AVFrame* frame);
// Native-order layout for the mask; a mask of 0 gives an empty (unspecified) layout.
AVChannelLayout ChannelLayoutFromMask(uint64_t mask);
// Sets the frame's layout from the mask.
void SetFrameChannelLayout(AVFrame* frame, uint64_t mask);
int ChannelCountOfMask(uint64_t mask);
// FFmpeg's name of the layout, e.g. "stereo", "5.1(side)".
std::string ChannelLayoutName(uint64_t mask);

}  // namespace vel
