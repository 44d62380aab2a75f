#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"

namespace vel {

// Refines a two-lens offset without features: the seam band of the sphere is rendered from both
// lenses and nine parameters (both circles, lens 1's rotation) are moved until the two bands
// agree, by a damped Gauss-Newton run on a forward-difference Jacobian with robust weights.
class DirectStitcher {
public:
    DirectStitcher() = default;
    ~DirectStitcher() = default;

    // Copies the offset and builds the radius table of lens 0's lens type.
    void setOffset(const LensOffset& offset);
    // Two images, lens 0 first; the pixels stay shared with the caller.
    void setImages(const std::vector<cv::Mat>& images) { images_ = images; }
    // Matches the brightness of the two lenses (one image changes in place), then runs at most
    // ten evaluations and keeps the best offset. Input that is not a two-lens offset with two
    // 8-bit images of the same 1 or 3 channels leaves everything unchanged.
    void optimize();
    LensOffset getOffset() const { return offset_; }

    // Evaluations the last optimize ran.
    int evaluationCount() const { return evaluations_; }

    // The level maps of the brightness match, one image remapped in place: image 0 when its band
    // sum is the larger, else image 1. Nothing changes when the bands share no counted pixel.
    void matchBrightness(cv::Mat& image0, cv::Mat& image1) const;
    // A − B over the middle of the flattened bands; 1000000 elsewhere.
    static void computeResidual(const cv::Mat& a, const cv::Mat& b, cv::Mat& out);
    // Mean of |r| over the entries up to 255, divided by their count plus one.
    static float meanAbsResidual(const cv::Mat& r);

private:
    bool inputFits() const;
    // Weighted residual and Jacobian of the two bands at `work`.
    void evaluate(const LensOffset& work, cv::Mat& jacobian, cv::Mat& residual) const;

    LensOffset offset_;
    std::vector<cv::Mat> images_;
    float tableStep_ = 0.0036f;
    std::vector<float> radiusTable_;
    int evaluations_ = 0;
};

// Refines `offset` over the frames in order (two images each, lens 0 first), each starting from
// the previous frame's result.
void directStitch(LensOffset& offset, const std::vector<std::vector<cv::Mat>>& frames);

}  // namespace vel
