#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "footage/Image.h"
#include "footage/LensRig.h"
#include "footage/Scene.h"

namespace vel_testing {

// What a template blender's equirectangular panorama of a generated moment must show: the scene
// along each output pixel's direction, row i at polar angle (i + 0.5)·180°/height and column j at
// azimuth 360° − (j + 0.5)·360°/width in the frame of lens 0's turn (its half turn included), as the
// blenders lay it out. `mask` gets 1 for pixels more than `seamHalfWidth` degrees from the seam.
// cameraRotation is the moment's scene-to-camera turn (FisheyeRenderer::Render).
Image BlenderPanoramaTruth(const LensRig& rig, const Scene& scene, const Eigen::Matrix3d& cameraRotation, int width,
                           int height, double seamHalfWidth, std::vector<uint8_t>* mask);

}  // namespace vel_testing
