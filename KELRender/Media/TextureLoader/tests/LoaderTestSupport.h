// Decoded pictures for the loader tests: frames read from files by the media asset reader, frames
// made or re-strided by hand, swscale's RGBA of a frame, and a GPU conversion read back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "ColorConvert/ColorConverterPool.h"
#include "Media/TextureFrame.h"
#include "Gfx/Gfx.h"
#include "editor2/MediaSample.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vel_testing {

using Pixels = std::vector<glm::u8vec4>;  // top row first

std::shared_ptr<vel::MediaSample> SampleOf(const std::shared_ptr<AVFrame>& frame);
// A blank frame with every row lineSize bytes long in each plane (0: FFmpeg's own alignment).
std::shared_ptr<AVFrame> AllocFrame(AVPixelFormat format, int width, int height, int extraBytesPerRow = 0);
// The same picture in rows that are extraBytesPerRow longer than the pixels need.
std::shared_ptr<AVFrame> Restride(const AVFrame& frame, int extraBytesPerRow);
// The first `count` video frames of a file, decoded by the media asset reader.
std::vector<std::shared_ptr<AVFrame>> DecodeFrames(const std::string& path, int count);
// ffmpeg -i input <args> output; fails the test when the command fails.
void RunFFmpeg(const std::string& input, const std::vector<std::string>& args, const std::string& output);

// swscale's RGBA for the frame: BT.709 for colour-space code 1 else BT.601, in the given range.
Pixels SwscaleRgba(const AVFrame& frame, bool bt709, bool fullRange);

// Draws the frame through a converter of the pool into a pass of the frame's size and reads it back.
Pixels ConvertOnGpu(Oryol::Gfx* gfx, kelrender::ColorConverterPool& pool, kelrender::TextureFrame& frame);
// Largest difference of any colour channel over the first `columns` of each row; where it is.
struct Difference {
    int levels = 0;
    int x = 0;
    int y = 0;
};
Difference Compare(const Pixels& a, const Pixels& b, int width, int columns);

int Count(const std::string& text, const std::string& needle);

}  // namespace vel_testing
