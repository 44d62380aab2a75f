#pragma once

// Forward and backward dense flow between the two lenses' overlap strips, by method code, for
// stills (`calc`) and for video frames with a motion-masked history per slot (`calcWithHistory`).
// One engine serves one thread at a time; the threaded methods run one worker per direction.

#include <vector>

#include <opencv2/core.hpp>

namespace vel {

class OpticalFlow {
public:
    enum Method {
        kPyramidFlow = 0,  // vel::PyramidFlow, the default
        kDisFlow = 1,      // dense inverse search
        kParallax = 2,     // one stereo displacement per row
        kBlockMatch = 3,   // block matching with consistency refinement
    };

    OpticalFlow();
    ~OpticalFlow();

    void resetHistory(int slots);
    void resetHistory();

    // Flows (CV_32FC2, the images' size) from first to second and back. `first` and `second` are
    // 8-bit with 1 or 3 (BGR) channels and of one size, else OpenCV's assertion error is raised
    // with the flows untouched. An unknown method leaves the flows as they are. `slot` is unused.
    void calc(const cv::Mat& first, const cv::Mat& second, cv::Mat& forwardFlow, cv::Mat& backwardFlow, int slot,
              int method);
    // As calc, for one stream of frames: the first call of a slot (or one after the strip size
    // changed) stores the grey pair; later calls re-estimate mainly where the pictures changed
    // against the slot's running average, starting from the flows given.
    void calcWithHistory(const cv::Mat& first, const cv::Mat& second, cv::Mat& forwardFlow, cv::Mat& backwardFlow,
                         int slot, int method);
    // 0 unchanged, 1 changed but isolated, 255 inside a dense changed area.
    void computeMotionMask(const cv::Mat& first, const cv::Mat& second, const cv::Mat& firstPrevious,
                           const cv::Mat& secondPrevious, cv::Mat& mask) const;
    // Replaces the vectors of each flow that do not survive a round trip through the other.
    static void refineByConsistency(cv::Mat& forward, cv::Mat& backward);

    std::vector<cv::Mat> firstHistory;
    std::vector<cv::Mat> secondHistory;
    int motionThreshold = 10;
    float motionDensity = 0.2f;
    float historyWeight = 0.3f;
    int historySlots = 6;
};

// Flow from `right` to `left` whose every entry is its row's mean stereo disparity (p_r, 0).
// A flow that is not CV_32FC2 of the images' size is created.
void computeParallax(cv::Mat left, cv::Mat right, cv::Mat& flow);

// Whole-pixel flow from `first` to `second` by matching 10 × 6 patches; entries without a match
// keep their value. `first` and `second` are 8-bit single-channel of one size; a flow that is not
// CV_32FC2 of that size is created with zeros.
void blockMatchFlow(cv::Mat first, cv::Mat second, cv::Mat& flow);

// Mean absolute difference of two 8-bit single-channel patches of one size.
float meanAbsDiff(const cv::Mat& a, const cv::Mat& b);

// Push-pull filling of the entries whose validity is 0, then smoothing; a flow without invalid
// entries, or without any valid one, is left as it is.
void fillFlowHoles(cv::Mat& flow, const cv::Mat& validity);

}  // namespace vel
