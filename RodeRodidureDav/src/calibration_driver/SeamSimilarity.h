#pragma once

#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vel {

// The candidate offset (two-lens texts for the whole side-by-side frame) whose seam joins best:
// each candidate's band around the seam is rendered through both lenses and the two renderings
// are compared by their mean structural similarity. Ties keep the earlier candidate; a candidate
// that is not two lenses never wins. The text comes back as given; an empty list gives "".
// The frame is 8-bit BGR or BGRA. A worker's error is passed on after both workers ended.
std::string autoStitchCandidates(const std::vector<std::string>& candidates, const cv::Mat& frame);
std::string autoStitchCandidates(const std::vector<std::string>& candidates, const cv::Mat* frame);
// The better of two candidates; A on equal scores, B when either score is not a number.
std::string autoStitchPair(std::string a, std::string b, const cv::Mat* frame);
// The seam score of one offset on an 8-bit image (BGR, or gray used as it is); NaN when the
// offset is not two lenses.
float seamSimilarity(std::string offset, const cv::Mat& image);
// Mean SSIM per channel (Gaussian window 11 x 11, σ 1.5, constants for 8-bit ranges).
cv::Scalar meanStructuralSimilarity(cv::Mat a, cv::Mat b);

namespace detail {
// Called by every band worker before it renders; lets tests make a worker fail.
void setBandWorkerProbe(std::function<void(int lens)> probe);
}  // namespace detail

}  // namespace vel
