#pragma once

#include <opencv2/core.hpp>

namespace vel {
namespace opencl_seamless {

// The seam geometry of the OpenCL seamless blender. W × H is the panorama, w × h the line image
// (the band around the seam unrolled onto a cylinder: row r at start + r · step degrees around
// the lenses' axis, step = (end − start) / (h − 1)). Maps hold two floats per pixel; the
// fisheye-to-sphere map holds one W × H block per lens. Each returns the launch code (0, −2,
// −3, −4); on −2 and −3 the written image is unchanged.

// Lens 0's alpha over a plane of zeros: 1 up to 90 − width / 2 degrees from its axis, falling to
// 0 at 90 + width / 2, narrowed towards the nadir for lens types 13 and 17.
int getLeftSphereAlpha(cv::UMat& alpha, cv::UMat sphereMap, float blendWidth, float minBlendWidth, int lensType,
                       int lensCount, int index);
// Rewrites block `index` of the fisheye-to-sphere map inside the seam band (0 < alpha < 1):
// the line position of each pixel, moved by the flow times (1 − alpha) and clamped to the line
// image, through the fisheye-to-line map.
int getLeftLineSphereMap(const cv::UMat& fisheyeToLine, const cv::UMat& flow, const cv::UMat& alpha,
                         const cv::UMat& lineToSphere, cv::UMat& fisheyeToSphere, int w, int h, int W, int H,
                         int index);
int getRightLineSphereMap(const cv::UMat& fisheyeToLine, const cv::UMat& flow, const cv::UMat& alpha,
                          const cv::UMat& lineToSphere, cv::UMat& fisheyeToSphere, int w, int h, int W, int H,
                          int index);
// Per line pixel its panorama position (column, row), seen from the left or the right lens; blend
// modes 1 and 2 turn the seam by half a lens sector.
int getLeftSphere2LineMap(cv::UMat& lineMap, int W, int H, int w, int h, float start, float end, int index,
                          int lensCount, int blendMode);
int getRightSphere2LineMap(cv::UMat& lineMap, int W, int H, int w, int h, float start, float end, int index,
                           int lensCount, int blendMode);
// Per panorama pixel of the seam band its line position (column, row); the right form keeps the
// angles in [0, 360), the left one in [−180, 180).
int getLeftLine2SphereMap(cv::UMat& lineToSphere, const cv::UMat& alpha, const cv::UMat& sphereMap, int w, int h, int W,
                          int H, float start, float end, int index, int lensCount, int blendMode);
int getRightLine2SphereMap(cv::UMat& lineToSphere, const cv::UMat& alpha, const cv::UMat& sphereMap, int w, int h,
                           int W, int H, float start, float end, int index, int lensCount, int blendMode);
// output(x, y) = map1 sampled (bilinear, clamped to its grid) at the position map0(x, y).
int mapMerge(const cv::UMat& map0, const cv::UMat& map1, cv::UMat& output, int width0, int height0, int width1,
             int height1);

}  // namespace opencl_seamless
}  // namespace vel
