// What the reader tests compare against: a test picture of gradients and saturated colours, and
// swscale's BT.601 conversion of an RGBA picture into the frame formats the readers fill.
#pragma once

#include <memory>
#include <string>

#include "GlTestSupport.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vel_testing {

// Smooth gradients in the top half, bars of saturated colours (8 pixels wide, on even rows) below.
vel_testing::Picture GradientAndBarsPicture(int width, int height);

// swscale's conversion of the picture into a frame of the format, BT.601 in the given range
// (YUVJ420P is always full range).
std::shared_ptr<AVFrame> SwscaleFromRgba(const vel_testing::Picture& picture, AVPixelFormat format, bool fullRange);

// The largest difference of any sample of any plane; where it is, for messages.
struct PlaneDifference {
    int levels = 0;
    std::string where;
};
PlaneDifference ComparePlanes(const AVFrame& a, const AVFrame& b);

}  // namespace vel_testing
