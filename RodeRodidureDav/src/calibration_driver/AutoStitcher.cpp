/*
 * Keeps one working offset in per-lens coordinates and refines it from side-by-side frames. An
 * init call fills the offset, setters choose the mode and the mask of fixed parameters, and
 * autoStitch then cuts each frame into two lens images and hands the pairs to the marker stitcher,
 * the direct stitcher or both in turn. Results replace the working offset, so a second autoStitch
 * starts from the refined values. toFullFrameOffset undoes the per-lens shift on a copy and writes
 * the text.
 */
#include "calibration_driver/AutoStitcher.h"

#include <iostream>
#include <memory>

#include <opencv2/core.hpp>

#include "calibration/NominalRotations.h"
#include "marker_stitcher/DirectStitcher.h"
#include "marker_stitcher/MarkerStitcher.h"

namespace vel {

namespace {

double seconds(double since) { return (static_cast<double>(cv::getTickCount()) - since) / cv::getTickFrequency(); }

double ticks() { return static_cast<double>(cv::getTickCount()); }

void printTime(const char* label, double since) { std::cout << label << seconds(since) << std::endl; }

// Two lenses, each with a radius above 0: anything less is a failed circle search.
bool calibratable(const LensOffset& offset) {
    // The count is checked before the circles are read, so an empty offset stops here.
    int n = 0;
    offset.getLensCount(n);
    if (n != 2) return false;
    std::vector<float> cx, cy, r;
    offset.getScaledLensCircles(cx, cy, r);
    return r.size() == 2 && r[0] > 0 && r[1] > 0;
}

}  // namespace

void AutoStitcher::setFixedBlocks(bool centres, bool radii, bool lens1Rotation) {
    // Each switch sets bits for both lenses at once and the whole mask is replaced, so flags set
    // earlier are lost. Centres and lens1Rotation without radii give 0x11 | 0x48 = 0x59.
    fixedFlags_ = (centres ? 0x11 : 0) | (radii ? 0x24 : 0) | (lens1Rotation ? 0x48 : 0);
}

void AutoStitcher::initFromCircles(std::vector<float> centreX, std::vector<float> centreY, std::vector<float> radius,
                                   int frameWidth, int frameHeight, int lensType, int offsetCode) {
    // Start from an empty offset, so the early return below leaves nothing of an earlier
    // calibration.
    offset_ = LensOffset();
    lensType_ = lensType;
    // Written as !(r > 0) so that a NaN radius is rejected too.
    if (centreX.size() < 2 || centreY.size() < 2 || radius.size() < 2 || !(radius[0] > 0) || !(radius[1] > 0)) return;
    const int half = frameWidth / 2;
    // Lens 0 of code 5 is cut mirrored; its centre follows (continuous coordinates: x -> half - x).
    if (offsetCode == 5) centreX[0] = static_cast<float>(half) - centreX[0];
    offset_.setLensCount(2);
    // Lens 1's centre moves from frame to half-image coordinates: in a frame 2000 wide, x = 1520
    // becomes 520.
    offset_.setLensCircles({centreX[0], centreX[1] - static_cast<float>(half)}, {centreY[0], centreY[1]},
                           {radius[0], radius[1]});
    std::vector<float> roll, pitch, yaw;
    getNominalRotations(roll, pitch, yaw, offsetCode);
    // The rotation setter gets exactly two entries per axis; missing ones become 0.
    for (auto* list : {&roll, &pitch, &yaw}) list->resize(2, 0.0f);
    offset_.setLensRotations(roll, pitch, yaw);
    offset_.setImageSizes({half, half}, {frameHeight, frameHeight});
    offset_.setLensTypes({lensType, lensType});
    offset_.setOffsetCode(offsetCode);
}

void AutoStitcher::initFromOffset(const std::string& text, int frameWidth, int frameHeight) {
    offset_ = LensOffset();
    offset_.setOffset(text);
    std::vector<int> types, widths, heights;
    std::vector<float> cx, cy, r;
    offset_.getLensTypes(types);
    offset_.getImageSizes(widths, heights);
    offset_.getScaledLensCircles(cx, cy, r);
    lensType_ = types.empty() ? 0 : types[0];
    // An offset that is not two lenses, or has no width to scale from, stays as parsed, without
    // the rescaling below.
    if (cx.size() != 2 || widths[0] == 0) return;
    // The text gives widths of the whole frame. With 4000 in the text and a 2000 wide frame k is
    // 0.5, so lens 1's centre 3000 becomes 1500 and, less the half of 1000, ends at 500. The one
    // factor scales y and the radius as well.
    const float k = static_cast<float>(frameWidth) / static_cast<float>(widths[0]);
    for (size_t i = 0; i < cx.size(); ++i) {
        cx[i] *= k;
        cy[i] *= k;
        r[i] *= k;
    }
    const int half = frameWidth / 2;
    cx[1] -= static_cast<float>(half);
    offset_.setImageSizes({half, half}, {frameHeight, frameHeight});
    offset_.setLensCircles(cx, cy, r);
}

// Refines a copy of the working offset and stores it back. No status comes out of this, so
// autoStitch counts each run as a success.
void AutoStitcher::runDirectStitcher(const std::vector<std::vector<cv::Mat>>& pairs) {
    const double t = ticks();
    auto work = std::make_unique<LensOffset>();
    *work = offset_;
    directStitch(*work, pairs);
    offset_ = *work;
    work.reset();
    printTime("directStitcher time:", t);
}

bool AutoStitcher::autoStitch(const std::vector<cv::Mat>& frames) {
    if (!calibratable(offset_)) return false;
    std::vector<int> widths, heights;
    int code = 0;
    offset_.getImageSizes(widths, heights);
    offset_.getOffsetCode(code);
    std::vector<std::vector<cv::Mat>> pairs;
    for (const cv::Mat& frame : frames) {
        // Cloned because the flip below works in place and must not reach the caller's frame.
        cv::Mat lens0 = frame(cv::Rect(0, 0, widths[0], heights[0])).clone();
        // The mirrored cut matches the mirrored lens 0 centre that initFromCircles stores for code
        // 5.
        if (code == 5) cv::flip(lens0, lens0, 1);
        pairs.push_back({lens0, frame(cv::Rect(widths[0], 0, widths[1], heights[1])).clone()});
    }
    bool ok = false;
    if (mode_ == 1) {
        runDirectStitcher(pairs);
        ok = true;
    } else if (mode_ == 0 || mode_ == 2) {
        const double t0 = ticks();
        auto stitcher = std::make_unique<MarkerStitcher>();
        stitcher->run(offset_);
        if (lensType_ == 15 || lensType_ == 23) stitcher->setLeastSquaresEnabled(0);
        stitcher->setFixedMask(fixedFlags_);
        stitcher->setImages(pairs);
        // Only mode 2 asks for match coverage first; when it is too poor the optimizer is skipped
        // and ok stays false, which leads to the direct stitcher.
        if (mode_ != 2 || stitcher->checkMatchCoverage()) {
            const double t1 = ticks();
            LensOffset result;
            ok = stitcher->optimize(result);
            // Taken only on success, so the direct stitcher in mode 2 starts from the unrefined
            // offset.
            if (ok) offset_ = result;
            printTime("optimizer time:", t1);
        }
        // Released before the time is printed and before the direct stitcher may start.
        stitcher.reset();
        printTime("markerStitcher time:", t0);
        if (mode_ == 2 && !ok) {
            runDirectStitcher(pairs);
            ok = true;
        }
    }
    return ok;
}

int toFullFrameOffset(const LensOffset& offset, std::string& text) {
    text.clear();
    if (!calibratable(offset)) return -1;
    LensOffset copy(offset);
    std::vector<int> types, widths, heights;
    std::vector<float> cx, cy, r;
    int code = 0;
    copy.getLensTypes(types);
    copy.getOffsetCode(code);
    copy.getScaledLensCircles(cx, cy, r);
    copy.getImageSizes(widths, heights);
    // Both lenses get the full width, the form initFromOffset reads back: widths 1000 and 1000
    // give 2000 each, and a lens 1 centre of 500 becomes 1500.
    const int full = widths[0] + widths[1];
    copy.setLensCircles({cx[0], static_cast<float>(widths[0]) + cx[1]}, cy, r);
    copy.setImageSizes({full, full}, heights);
    copy.toString(text);
    if ((types[0] == 13 || types[0] == 32) && (code == 11 || code == 4)) alignOffsetToNominal(text, text, 1);
    std::cout << "offset:" << text << std::endl;
    return 0;
}

}  // namespace vel
