#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace vel {
namespace opencl_vel_raw {

// The raw mosaic functions on the device; every image is one continuous channel of unsigned
// 16-bit samples. Each returns 0, the launch code of the first kernel that failed (−2, −3, −4),
// or −5 (after one ERROR line, before any kernel) for a mosaic it cannot address: not 16-bit,
// smaller than 4 × 4, or (for the pattern-code functions) of odd width.

// Repairs bright samples of a padded mosaic in place (2 samples from every side), reading an
// unrepaired copy: the same test and means as the host's fixBadPixels.
int opencl_fixBadPixels(cv::UMat& image, float badPixelRate);
// The fixed pattern (red at even rows and columns, blue at odd ones): pads by 2 mirrored samples,
// repairs, and splits into green (2·(rows/2) × 2·(cols/2)) and half-size red and blue. Outputs of
// another size or type are re-created.
int opencl_splitRaw(const cv::UMat& raw, cv::UMat& green, cv::UMat& red, cv::UMat& blue);
// Split by CFA pattern code with bright-sample repair and green fill, as the host's
// splitRawWithFixBadPixels.
int opencl_splitRawWithFixBadPixels(const cv::UMat& raw, cv::UMat& planeA, cv::UMat& green, cv::UMat& planeB,
                                    int cfaCode, float badPixelRate);
// Every sample of `raw` (allocated by the caller, even sides) from green (its size; may be raw
// itself) and the half-size planes.
int opencl_mergeRaw(const cv::UMat& planeA, const cv::UMat& green, const cv::UMat& planeB, cv::UMat& raw, int cfaCode);

namespace detail {
// The split with the green fill made from the kernel of that name (tests give one no text holds).
int splitRawWithFixBadPixels(const cv::UMat& raw, cv::UMat& planeA, cv::UMat& green, cv::UMat& planeB, int cfaCode,
                             float badPixelRate, const std::string& fillKernel);
}  // namespace detail

}  // namespace opencl_vel_raw
}  // namespace vel
