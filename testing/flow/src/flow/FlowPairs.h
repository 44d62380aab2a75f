#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vel_testing {

// Two pictures and the exact flows between them. Pixel (x, y) shows the continuous point (x, y).
// forward: first(p) = second(p + forward(p)); backward: second(q) = first(q + backward(q)).
struct FlowPair {
    std::string name;
    cv::Mat first, second;          // 8-bit BGR
    cv::Mat firstGrey, secondGrey;  // 8-bit grey of the same pictures
    cv::Mat forward, backward;      // CV_32FC2, dx then dy, exact to 0.01 px
    // 8-bit, 255 where the flow's truth holds: the point is seen in both pictures (not occluded).
    cv::Mat forwardValid, backwardValid;
};

// Fills the grey pictures from the colour ones and, where unset, all-valid masks.
void CompletePair(FlowPair* pair);

// Pixels this close to the picture's edge are left out of the endpoint error.
constexpr int kEpeBorder = 8;

// A band-limited colour texture shifted by a constant sub-pixel vector.
FlowPair ShiftPair(cv::Size size, cv::Point2f shift = {0.6f, -0.35f});
// Horizontal displacement that changes smoothly from row to row (from +2.5 px at the top to
// -2.5 px at the bottom), no vertical motion: the stereo parallax of a seam.
FlowPair ParallaxPair(cv::Size size);
// A smooth field in both directions, at most 4 px long.
FlowPair SmoothFieldPair(cv::Size size);
// The background shifts one way, a block with its own texture another; background it hides
// (or uncovers) is marked invalid.
FlowPair OccludedBlockPair(cv::Size size);
// The four pairs above.
std::vector<FlowPair> TexturedPairs(cv::Size size);

// Frames of a video seen as pairs: a still background with a constant flow between first and
// second, and a patch with its own texture and its own flow that moves across the frames. Each
// frame has sensor noise of its own.
struct PatchSequence {
    std::vector<FlowPair> pairs;
    std::vector<cv::Rect> patchInFirst;   // the patch in each pair's first picture
    std::vector<cv::Rect> patchInSecond;  // and in its second picture
    cv::Point2f backgroundFlow;
    cv::Point2f patchFlow;
};
PatchSequence MovingPatchSequence(cv::Size size, int frames);

// Mean endpoint error of `flow` against `truth` over the pixels where `valid` is non-zero (all
// with an empty `valid`) and at least `border` pixels inside the picture.
double MeanEpe(const cv::Mat& flow, const cv::Mat& truth, const cv::Mat& valid = cv::Mat(), int border = kEpeBorder);
// The same over the pixels where `region` is non-zero, border ignored.
double MeanEpeIn(const cv::Mat& flow, const cv::Mat& truth, const cv::Mat& region);

}  // namespace vel_testing
