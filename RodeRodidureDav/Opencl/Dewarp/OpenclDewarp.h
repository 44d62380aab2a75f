#pragma once

#include <opencv2/core.hpp>

namespace vel {
namespace opencl_vel {

// Remaps and fisheye maps on the device. Maps hold two floats per pixel (x then y); a normalised
// map holds fractions of the source, scaled by (width − 1) and (height − 1). Each returns the
// launch code (0, −2, −3, −4) or −5 for a pixel type it does not write.

// Through a map of source pixels of the output's size (8-bit, 1 or 3 channels; positions clamped
// into the input).
int mapImage(const cv::UMat& input, cv::UMat& output, const cv::UMat& map);
// Through a normalised map, stretched over the output (wrapping in x) when its size differs
// (8-bit, 1 or 2 channels, input of the output's type).
int mapImageNorm(const cv::UMat& input, cv::UMat& output, const cv::UMat& map);
// Through block `blockIndex` of a stacked normalised map, only where the mask (one block's size)
// is above 0; other output pixels keep their value. 8-bit 3-channel or 16-bit 1-channel.
int mapMaskImageNorm(const cv::UMat& input, cv::UMat& output, const cv::UMat& map, const cv::UMat& mask,
                     int blockIndex);
// The same with block 0.
int mapMaskImageNorm(const cv::UMat& input, cv::UMat& output, const cv::UMat& map, const cv::UMat& mask);
// Bit i set where plane i of the stacked float planes is above 0 (created height × width when empty).
int getAlphaIndex(const cv::UMat& planes, cv::UMat& alphaIndex, int width, int height, int planeCount);
// The normalised fisheye-to-equirectangular map of one lens over a window of the W × H panorama
// (window width or height 0: the whole panorama; shown field of view 0: the lens type's). The map
// is (re)created at the window's size and zero-filled; directions beyond the shown field of view
// stay 0, those landing outside the lens image get (0, 0).
int getMapNorm(cv::UMat& map, float cx, float cy, float radius, int lensWidth, int lensHeight, int W, int H,
               int lensType, const cv::UMat& rotation, int windowX, int windowY, int windowWidth, int windowHeight,
               float shownFov);

}  // namespace opencl_vel
}  // namespace vel
