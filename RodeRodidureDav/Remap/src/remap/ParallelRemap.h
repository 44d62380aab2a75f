#pragma once

#include <opencv2/core.hpp>

namespace vel {

// Parallel remaps: every destination pixel (i, j) takes the sampler's value at the source point
// the CV_32FC2 map holds for it. The sampler is the slot border code + 4 × coordinate code of
// the pixel type's table (PixelSampler.h). A map of another size than the destination is itself
// sampled at (j · map cols / cols, i · map rows / rows), columns wrapping, rows clamped. A map
// value of exactly (0, 0) means "no source": that pixel, like one whose mask byte is 0, keeps
// what the destination held. The destination is never allocated, resized or cleared.
//
// The rows are cut into `threads` bands of ⌈rows / threads⌉ rows, one thread each, all joined
// before the call returns; a thread count below 1 runs one band. A call whose images do not have
// the function's types, whose mask is smaller than the destination, whose map is empty or whose
// codes lie outside 0 .. 3 and 0 .. 1 logs a warning and leaves the destination alone.
//
// The vector body is the one knife::SimdDispatch gives when the call starts; every body writes
// the same values.

void remapParallel8U(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                     int threads);
void remapParallel8UC3(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                       int threads);
void remapParallel32FC1(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                        int threads);
void remapParallel32FC2(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                        int threads);
void remapParallel32FC3(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                        int threads);

// Masked forms: a CV_8UC1 mask at least the destination's size, read at destination pixels.
void remapParallelMasked8UC3(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat& mask, int borderCode,
                             int coordinateCode, int threads);
void remapParallelMasked16UC1(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat& mask, int borderCode,
                              int coordinateCode, int threads);

}  // namespace vel
