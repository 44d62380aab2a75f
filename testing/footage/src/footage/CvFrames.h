// The generator's pictures as OpenCV matrices, the form the blender tests and benchmarks take.
#pragma once

#include <opencv2/core.hpp>

#include "footage/LensRig.h"
#include "footage/Scene.h"

namespace vel_testing {

// The scene at time 0, unturned, through the rig's two lenses side by side: the picture's 8-bit
// samples in the renderer's order, as a 3-channel matrix of the offset's frame size.
cv::Mat SideBySideFrame(const LensRig& rig, const Scene& scene);
// The same for the generator's scene without its moving element, seen by `camera` placed by
// `offset`.
cv::Mat StillSideBySideFrame(const CameraSpec& camera, const LensOffset& offset);

// A BGR picture of 8-bit samples scaled to 12 bits (value * 16 + 8), as a one-plane mosaic in the
// layout of the blenders' pattern code 0 .. 3 (plane A takes channel 0 of the picture, plane B
// channel 2).
cv::Mat Mosaic12(const cv::Mat& bgr, int code);

}  // namespace vel_testing
