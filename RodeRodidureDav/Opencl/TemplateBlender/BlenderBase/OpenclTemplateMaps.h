#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace vel {
namespace opencl {
struct LaunchSite;
}
namespace opencl_template {

// The templates of the OpenCL template blender, built on the device. Sizes are W × H of the
// panorama template; maps hold normalised fisheye positions (0, 0 where the lens sees nothing).

// The unit direction of every pixel (caller allocates H × W, 3 floats); row 0 is the north pole.
int getSphereMap(cv::UMat& sphereMap);
// Lens map (caller allocates H × W, 2 floats) through the lens polynomial, scaled so that half
// the lens type's field of view lands on the circle radius. Returns the launch code.
int ocl_getMap(cv::UMat& map, const cv::UMat& sphereMap, float centreX, float centreY, float radius, int lensType,
               int imageWidth, int imageHeight, int W, int H, const cv::UMat& rotation);
// Lens 0's alpha: 1 inside 90 − b degrees of its axis, a ramp to 0 at 90 + b (b = blend angle / 2),
// narrowing towards the nadir for the lens types that carry a protective case.
int getLeftSphereAlpha(cv::UMat& alpha, const cv::UMat& sphereMap, float blendAngle, float minBlendAngle, int lensType,
                       int lensCount, int sector);
// Bit i set where band i of the stacked alphas is above 0 (created H × W bytes when empty).
int getAlphaIndex(const cv::UMat& alphas, cv::UMat& alphaIndex, int W, int H, int lensCount);
// The stereo fade of the side-by-side layout (replaced by an image of the sphere map's size).
int getVR180MaskAlpha(cv::UMat& mask, const cv::UMat& sphereMap);
// u → 0.5 − u, and v → 1 − v, in place.
int flipLeftMap(cv::UMat& map);
int flipMapTopBottom(cv::UMat& map);

// The program text of the lens-map kernels: the lens polynomial's coefficient table is written
// from the host's table, row for row, when the text is first made.
const std::string& lensMapSource();

// The samplers the template kernels share (the text goes before the kernels that call them):
// opencl_slerp_floatn, opencl_slerp_ucharn and opencl_slerpUshort_00 (image, width, height,
// channels, x, y) → float4, bilinear with columns wrapping and rows clamped, and getImageIndex,
// the OR of the four alpha-index bytes such a sample touches.
const std::string& templateSamplerSource();

namespace detail {
// The alpha-index kernel, launched under `kernelName` ("kernel_getAlphaIndex" or "getAlphaIndex")
// with the caller's messages.
int alphaIndex(const cv::UMat& alphas, cv::UMat& index, int W, int H, int planes, const std::string& kernelName,
               const opencl::LaunchSite& site);
}  // namespace detail

}  // namespace opencl_template
}  // namespace vel
