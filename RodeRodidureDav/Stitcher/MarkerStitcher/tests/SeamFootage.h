// Side-by-side "Velmora 4K" pictures made by the footage generator, cut into per-lens images the
// way the calibration cuts them, with the true offset in the forms the stitchers read.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"
#include "footage/LensRig.h"

namespace vel_testing {

struct Footage {
    std::vector<std::vector<cv::Mat>> frames;  // per frame: lens 0, lens 1 (8-bit, 3 channels)
    int lensWidth = 0;
    int lensHeight = 0;
    // Per lens: the generator's circle in its own half, its pixel centres at i + 0.5.
    double radius[2] = {};
    double centreX[2] = {};
    double centreY[2] = {};
    float angles[2][3] = {};  // about X, Y, Z, as the offset's rotation lists hold them
    int lensCode = 0;
};

// The side-by-side picture of the generator's scene through `rig`, turned about Z.
cv::Mat RenderSideBySide(const vel_testing::LensRig& rig, double turnDegrees);

// `frameCount` frames of a width x height side-by-side picture, the scene turned differently
// in each so the seam shows new content.
Footage Make(int width, int height, int frameCount);
// The same for another camera (by name), its lenses turned from `nominal` (per lens: roll,
// pitch, yaw in degrees) by the same fractions of a degree.
Footage Make(const std::string& camera, int width, int height, int frameCount, const float nominal[2][3]);

// Three frames of 3840 x 1920, made on first use and shared by the tests of one program.
const Footage& Shared();

// The true offset in continuous coordinates of the picture scaled by 1 / s: circles at c / s, radii
// R / s. s = 1 for pixel maps, (W − 1) / W for the band sampler, which reads u·(W − 1).
vel::LensOffset TruthOffset(const Footage& footage, double s);
// The truth with both centres moved by (dx0, dy0) and (dx1, dy1) and lens 1's angles by d.
vel::LensOffset MovedOffset(const vel::LensOffset& truth, float dx0, float dy0, float dx1, float dy1, const float d[3]);

// Mean squared difference of the two lenses' seam bands (1200 columns from latitude 84.5)
// over the cells both lenses show, averaged over the frames.
double SeamCost(const vel::LensOffset& offset, const Footage& footage);

}  // namespace vel_testing
