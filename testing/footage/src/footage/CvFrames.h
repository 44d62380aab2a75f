#pragma once

#include <opencv2/core.hpp>

namespace vel_testing {

// A BGR picture of 8-bit samples scaled to 12 bits (value * 16 + 8), as a one-plane mosaic in the
// layout of the blenders' pattern code 0 .. 3 (plane A takes channel 0 of the picture, plane B
// channel 2).
cv::Mat Mosaic12(const cv::Mat& bgr, int code);

}  // namespace vel_testing
