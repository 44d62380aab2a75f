#pragma once

#include <opencv2/core.hpp>

namespace vel {
namespace opencl_color_adjustment {

// The kernels of the OpenCL colour adjustment. Images are whole device images (the kernels see
// bare buffers); outputs are allocated by the caller. Each returns the launch code (0, −2, −3,
// −4); getMean also −5 for a pixel type it does not measure. Stacks hold lens 0 above lens 1.

// mask = 255 where alpha > 0, else 0.
int getMaskFromAlpha(const cv::UMat& alpha, cv::UMat& mask);
// Per row y of the (transposed) lens images, both lenses' mean colour over the rows within
// (rows / 20) / 2 of y, counted where the mask is set and the lenses roughly agree: a first pass
// with every pair (8-bit: difference below 255; 16-bit: below 10000), a second one that leaves
// out pairs beyond the first pass's mean gap plus 30 (16-bit: 1000). Left means go to column
// rightIndex of leftMean, right means to column leftIndex of rightMean. CV_8UC3 or CV_16UC1.
int getMean(const cv::UMat& left, const cv::UMat& right, const cv::UMat& mask, cv::UMat& leftMean, cv::UMat& rightMean,
            int leftIndex, int rightIndex);
// getMean with both indices 0.
int openclGetMean(const cv::UMat& left, const cv::UMat& right, const cv::UMat& mask, cv::UMat& leftMean,
                  cv::UMat& rightMean);
// Gain ramps of the columns [sx0, ex0] (left, rising from 1) and [ex1, sx1] (right), from the
// means averaged over 17 rows; columns beyond the width wrap.
int getBGRAlphaVect(const cv::UMat& leftMeans, const cv::UMat& rightMeans, cv::UMat& leftBGRAlpha,
                    cv::UMat& rightBGRAlpha, int leftIndex, int rightIndex, int sx0, int ex0, int sx1, int ex1,
                    float addYaw, int size);
// The per-lens gain ramps of a width × height grid into bands topIndex and bottomIndex of the
// stack: 1 down to row height / 4, then linear so that row height / 2 reaches 1 + (1 − mean /
// middle) of the means averaged over 21 columns (wrapping).
int getBGRAlpha(const cv::UMat& leftMeans, const cv::UMat& rightMeans, cv::UMat& bgrAlpha, int topIndex,
                int bottomIndex, int width, int height);
// Every gain triple times the weight of its pixel, in place.
int openclMulCompensate(cv::UMat& bgrAlpha, cv::UMat compensate);
// Per pixel, the panorama position of its direction turned by the 3 × 3 rotation.
int openclGetRotMap(cv::UMat& map, cv::UMat sphereMap, const cv::UMat& rotation);
// out = in sampled at the map's pixel positions (float, 1 to 3 channels; a map of another size
// than out is stretched over it).
int openclGetImage(const cv::UMat& in, cv::UMat& out, const cv::UMat& map);
// The same for 8-bit images of 1 or 2 channels through a normalised map, only where the mask is set.
int openclGetImage(const cv::UMat& in, cv::UMat& out, const cv::UMat& map, const cv::UMat& mask);
// Radial edge weights: + (r / R − minRadius) where a pixel's lens position lies beyond minRadius
// of its circle, lens 0 into left and lens 1 into right (both read and written).
int openclBGRAlphaCompensate(cv::UMat fisheyeMap, cv::UMat& left, cv::UMat& right, int offsetWidth, int offsetHeight,
                             float cx0, float cy0, float radius0, float cx1, float cy1, float radius1, float minRadius);

}  // namespace opencl_color_adjustment
}  // namespace vel
