#pragma once

// Coarse-to-fine dense optical flow on a fine image pyramid (factor 0.9) at half resolution:
// a block match on the coarsest level, then on every level two propagation sweeps with one
// gradient step per pixel. With a motion mask, the incoming flow is a temporal prior that is
// tried everywhere and kept where nothing moved.

#include <vector>

#include <opencv2/core.hpp>

namespace vel {

class PyramidFlow {
public:
    PyramidFlow();
    ~PyramidFlow();

    void setSearchMode(int mode);
    int searchMode() const { return searchMode_; }

    // Flow from `first` to `second` (single-channel, 8-bit in practice) into `flow`, CV_32FC2 of
    // first's size. With a non-empty 8-bit `mask` of first's size, `flow` must hold the previous
    // flow (CV_32FC2, first's size). Raises OpenCV's assertion error, flow untouched, otherwise
    // or for a `first` below 2 × 2.
    void calc(const cv::Mat& first, const cv::Mat& second, cv::Mat& flow, const cv::Mat& mask) const;

    // Rectangle (left, top, width, height) of the initial match's displacements for a mode;
    // empty for an unknown mode.
    static cv::Rect searchWindow(int mode);
    // Levels of the pyramid of `image`, finest first (at least the image itself).
    static std::vector<cv::Mat> buildPyramid(const cv::Mat& image);

private:
    struct Level;
    void refineLevel(const cv::Mat& I0, const cv::Mat& I1, cv::Mat& flow, const cv::Mat& prior) const;
    void initialMatch(const cv::Mat& I0, const cv::Mat& I1, cv::Mat& flow) const;
    static float patchCost(const cv::Mat& I0, const cv::Mat& I1, int x0, int y0, int x1, int y1);
    static float pixelCost(const Level& l, int x, int y, cv::Vec2f uv, cv::Vec2f s);
    static cv::Vec2f costGradient(const Level& l, int x, int y, cv::Vec2f uv, cv::Vec2f s, float c);
    static void sweepForward(const Level& l, cv::Mat& flow, const cv::Mat& prior, const cv::Mat& smooth);
    static void sweepBackward(const Level& l, cv::Mat& flow, const cv::Mat& prior, const cv::Mat& smooth);
    static void blendTowardPrior(cv::Mat& flow, const cv::Mat& prior, const cv::Mat& mask);

    int searchMode_;
};

}  // namespace vel
