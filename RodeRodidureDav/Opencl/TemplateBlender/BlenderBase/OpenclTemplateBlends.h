#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace vel {
namespace opencl_template {

// The blend step of the OpenCL template blender: every output pixel is placed on the W × H
// template (turned by the rotation when `rotationSet`), and mixes the lenses whose alpha-index
// bit is set there, weighted by their alphas. `images` holds lens 0's and lens 1's image (the
// same frame twice, each map addressing its half). Outputs are allocated by the caller.
// Each returns the launch code; an output type a variant does not write gives −5 and is left as
// it was. A logo without an alpha plane of its size, or of another channel count than the
// output, is not drawn.

// Equirectangular panorama, 8-bit of 1 to 4 channels or 16-bit of one; with the logo cap.
int alphaBlendLogo(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& maps, const cv::UMat& alphas,
                   const cv::UMat& alphaIndex, const cv::UMat& sphereMap, const cv::UMat& rotation,
                   const cv::UMat& logo, const cv::UMat& logoAlpha, bool rotationSet, int W, int H, int lensCount,
                   int indexOffset);
// The same with per-lens gains (n bands of 3 floats) on 8-bit outputs; 16-bit blends without.
int alphaBlendLogo(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& maps, const cv::UMat& alphas,
                   const cv::UMat& gains, const cv::UMat& alphaIndex, const cv::UMat& sphereMap,
                   const cv::UMat& rotation, const cv::UMat& logo, const cv::UMat& logoAlpha, bool rotationSet, int W,
                   int H, int lensCount, int indexOffset);
// Two panoramas one above the other, lens 0's on top; pixels a lens does not cover are not written.
int alphaBlend3d(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& maps, const cv::UMat& alphas,
                 const cv::UMat& alphaIndex, const cv::UMat& sphereMap, const cv::UMat& rotation, bool rotationSet,
                 int W, int H, int lensCount, int indexOffset);
// VR180 side by side: lens 0 left, lens 1 right, each the middle half of the panorama's width,
// faded by the mask towards `blackVal` (8-bit, 1 to 3 channels).
int alphaBlend3d_PanoLeftRight(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& mask,
                               const cv::UMat& maps, const cv::UMat& sphereMap, const cv::UMat& rotation,
                               bool rotationSet, int W, int H, int lensCount, int blackVal);
// Cube map of 3 × 2 faces (8-bit of 1 to 4 channels or 16-bit of one).
int alphaCubeBlendLogo(const std::vector<cv::UMat>& images, cv::UMat& out, const cv::UMat& maps, const cv::UMat& alphas,
                       const cv::UMat& alphaIndex, const cv::UMat& sphereMap, const cv::UMat& rotation,
                       const cv::UMat& logo, const cv::UMat& logoAlpha, bool rotationSet, int W, int H, int lensCount,
                       int indexOffset);

}  // namespace opencl_template
}  // namespace vel
