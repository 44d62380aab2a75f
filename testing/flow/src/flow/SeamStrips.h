#pragma once

#include <opencv2/core.hpp>

#include "flow/FlowPairs.h"

namespace vel_testing {

// The seam band of a generated "Velmora 4K" photo (3840 x 1920, side by side, scene picture 1024
// wide) as each lens sees it. Column c is the azimuth 360 (c + 0.5) / cols degrees around the seam
// circle, row r the angle 10 - 20 (r + 0.5) / rows degrees from it (lens 0's side first); each
// pixel samples that camera direction in lens 0 (first) and lens 1 (second). Both show the same scene point, so the true
// flow is zero everywhere. The photo is rendered once per process.
FlowPair SeamStrips(cv::Size size);

}  // namespace vel_testing
