#pragma once

#include <array>
#include <memory>

namespace vel {

// A 3 x 3 single-precision matrix, row-major.
using Mat3f = std::array<float, 9>;

constexpr Mat3f kIdentity3f = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// One lens as the marker stitcher sees it.
struct MarkerLensParams {
    float fov = 0;  // degrees
    float centreX = 0;
    float centreY = 0;
    float radius = 0;  // fisheye pixels
    int width = 0;
    int height = 0;
    int lensType = 0;
    int panoramaWidth = 0;  // read only by the panorama point mappings
    int panoramaHeight = 0;
};

// A lens's rotation angles in degrees, in the offset's order, used as angles about X, Y and Z.
struct MarkerLensRotation {
    float a0 = 0;
    float a1 = 0;
    float a2 = 0;
};

// One small rectilinear view along the seam and, per pixel, the fisheye pixel of each lens that
// shows it ((0, 0) where that lens does not).
struct MarkerView {
    int lensA = 0;
    int lensB = 0;
    int width = 0;
    int height = 0;
    float scale = 0;  // the image plane's horizontal half-extent is scale / 90
    Mat3f rotation = kIdentity3f;
    std::unique_ptr<float[]> lensAMap;
    std::unique_ptr<float[]> lensBMap;
};

}  // namespace vel
