#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"
#include "marker_stitcher/MarkerView.h"

namespace vel {

// Refines a two-lens offset from a few frames: six small rectilinear views per lens along the
// seam are rendered from both lenses, matched, and the matches mapped back into the fisheye
// images feed the offset optimiser. Used in this order: run, the setters, setImages (once or
// more), optionally checkMatchCoverage, optimize. Not for concurrent calls.
class MarkerStitcher {
public:
    MarkerStitcher() = default;
    ~MarkerStitcher() = default;
    MarkerStitcher(const MarkerStitcher&) = delete;
    MarkerStitcher& operator=(const MarkerStitcher&) = delete;

    // Builds the lens records and the views with their maps (one thread per view). An offset
    // that is not two lenses builds no views.
    void run(const LensOffset& offset);
    void setLeastSquaresEnabled(int enabled) { leastSquares_ = enabled; }
    void setFixedMask(int mask) { fixedMask_ = mask; }
    // frames[f][lens]: 8-bit images of the offset's size for that lens. Matches every view of
    // every frame (one thread per view, joined per frame) and adds to the points of earlier calls.
    // A frame that does not fit, or a failing worker, logs "error"; nothing is thrown.
    void setImages(const std::vector<std::vector<cv::Mat>>& frames);
    // False when four views in a row along the seam hold 8 lens-A points or fewer.
    bool checkMatchCoverage() const;
    // Thins each view's pairs to at most 30, runs the selected optimiser and writes the resulting
    // offset into `result` whatever it reports; true when it reports the result usable.
    bool optimize(LensOffset& result);

    const std::vector<MarkerView>& views() const { return views_; }
    const std::vector<std::vector<cv::Point2f>>& lensAPoints() const { return pointsA_; }
    const std::vector<std::vector<cv::Point2f>>& lensBPoints() const { return pointsB_; }
    // The same test on lens-A point counts in view order.
    static bool coverageOf(const std::vector<size_t>& counts);
    // Pairs kept of a view with `count` matches.
    static int keptPairs(int count);
    // Removes pairs chosen by a generator seeded with `seed` until `keep` remain, keeping the pairing.
    static void thinToCount(std::vector<cv::Point2f>& a, std::vector<cv::Point2f>& b, size_t keep, unsigned seed = 1);
    // Called by every per-view worker before it renders; lets tests make a worker fail.
    static void setWorkerProbe(std::function<void(int view)> probe);

private:
    void buildViewMaps(int view);
    void matchView(int view, const std::vector<cv::Mat>& frame);
    bool frameFits(const std::vector<cv::Mat>& frame) const;

    LensOffset offset_;
    std::vector<MarkerLensParams> lenses_;
    std::vector<MarkerLensRotation> rotations_;
    std::vector<MarkerView> views_;
    std::vector<std::vector<cv::Point2f>> pointsA_;
    std::vector<std::vector<cv::Point2f>> pointsB_;
    std::mutex mutex_;
    int leastSquares_ = 1;
    int fixedMask_ = 0;
};

}  // namespace vel
