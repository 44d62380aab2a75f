// Dual-fisheye test frames with known lens circles, made by the footage generator.
#pragma once

#include <array>
#include <string>

#include <opencv2/core.hpp>

#include "footage/CameraTable.h"
#include "footage/LensRig.h"

namespace vel_testing {

// A lens circle in continuous coordinates (pixel i centred at i + 0.5), as the finder reports it.
struct TrueCircle {
    double x = 0;
    double y = 0;
    double radius = 0;
};

struct LensFrame {
    cv::Mat rgb;                        // 8-bit, R G B order
    std::array<TrueCircle, 2> circles;  // left lens first
};

// A camera of the table, or one with the given lens id (and the Dot's projection) for lens
// types no camera of the table carries.
vel_testing::CameraSpec CameraWithLens(int lensId);

// The realistic offset of the generator for the camera at width x height; `leftRadius` > 0
// replaces the left circle's radius.
vel_testing::LensOffset OffsetFor(const vel_testing::CameraSpec& camera, int width, int height, double leftRadius = 0);

// The scene slightly turned, so that the rims show varied content.
Eigen::Matrix3d DefaultTurn();

// One frame of the scene through the camera's lenses, turned by `turn`.
LensFrame RenderLensFrame(const vel_testing::CameraSpec& camera, const vel_testing::LensOffset& offset,
                          const Eigen::Matrix3d& turn = DefaultTurn());

// The lower half of a frame (rows height/2 to height - 1) with its circles moved up with it.
LensFrame LowerHalf(const LensFrame& frame);

}  // namespace vel_testing
