#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"

namespace vel {

// Turns the lens circles of a side-by-side dual-fisheye frame into a refined two-lens offset:
// a working offset in per-lens coordinates, refined over the frames by the marker stitcher, the
// direct stitcher, or the one after the other. Timings go to standard output. One calibration per
// object; not for concurrent calls.
class AutoStitcher {
public:
    AutoStitcher() = default;
    ~AutoStitcher() = default;

    // 0 marker stitcher, 1 direct stitcher, 2 marker then direct when the marker stitch fails;
    // anything else runs nothing.
    void setMode(int mode) { mode_ = mode; }
    // 0x1 / 0x4: lens 0's centre / radius; 0x10 / 0x20 / 0x40: lens 1's centre / radius / rotation.
    void setFixedParameters(int flags) { fixedFlags_ = flags; }
    void setFixedBlocks(bool centres, bool radii, bool lens1Rotation);
    // Circles in frame pixels, one per half. Fewer than two circles or a radius ≤ 0 leaves the
    // working offset empty, and nothing runs.
    void initFromCircles(std::vector<float> centreX, std::vector<float> centreY, std::vector<float> radius,
                         int frameWidth, int frameHeight, int lensType, int offsetCode);
    // A full-frame offset text, rescaled to the frame's width.
    void initFromOffset(const std::string& text, int frameWidth, int frameHeight);
    // True when a stitcher ran and its result was taken; false leaves the offset as initialised.
    bool autoStitch(const std::vector<cv::Mat>& frames);

    const LensOffset& offset() const { return offset_; }
    int fixedParameters() const { return fixedFlags_; }

private:
    void runDirectStitcher(const std::vector<std::vector<cv::Mat>>& pairs);

    LensOffset offset_;
    int mode_ = 0;
    int lensType_ = 0;
    int fixedFlags_ = 0;
};

// The working offset as a full-frame text (lens 1 moved right by lens 0's width), re-anchored on
// lens 1 for lens types 13 and 32 with offset codes 11 and 4, printed as "offset:<text>".
// Returns 0; an offset that is not two lenses with a positive radius writes an empty text,
// prints nothing and returns −1.
int toFullFrameOffset(const LensOffset& offset, std::string& text);

}  // namespace vel
