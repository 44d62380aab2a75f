/*
 * Collects matched points along the seam between two fisheye images and turns them into a refined
 * offset. run lays out the views and computes, per view, one lookup map for each lens; setImages
 * uses those maps to render both lenses into the same view, matches the two renderings and stores
 * the matches as fisheye pixels. optimize then thins them, sorts them by lens and passes them to
 * MarkerOptimizer. Views, maps and point lists share one index, 6 * lens + k. Workers run one per
 * view, so the vectors they write into are sized before the threads start, and appending points is
 * done under mutex_.
 */
#include "marker_stitcher/MarkerStitcher.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "calibration/Geometry.h"
#include "calibration/LensModel.h"
#include "llog/llog.h"
#include "marker_stitcher/MarkerOptimizer.h"
#include "marker_stitcher/PointMappings.h"
#include "row_bands/RowBands.h"
#include "marker_stitcher/SeamFeatureMatcher.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {

namespace {

constexpr int kViewWidth = 240;
constexpr int kViewHeight = 320;
// With these sizes the plane runs from -240/720 to 240/720 across and to 320/720 up and down,
// about 18.4 degrees to either side and 24 degrees above and below the view's centre.
constexpr float kViewScale = 30;

// One probe is shared by every stitcher in the process. Workers read it without a lock, so it
// should be set while none are running.
std::function<void(int)>& workerProbe() {
    static std::function<void(int)> probe;
    return probe;
}

}  // namespace

void MarkerStitcher::setWorkerProbe(std::function<void(int view)> probe) { workerProbe() = std::move(probe); }

void MarkerStitcher::run(const LensOffset& offset) {
    offset_ = offset;
    views_.clear();
    lenses_.clear();
    rotations_.clear();
    int n = 0;
    offset_.getLensCount(n);
    // The lists are already cleared, so after an offset that is not two lenses there are no views,
    // and optimize hands the offset back with false.
    if (n != 2) return;
    std::vector<int> types, widths, heights;
    std::vector<float> cx, cy, radius, a0, a1, a2;
    offset_.getLensTypes(types);
    offset_.getImageSizes(widths, heights);
    offset_.getScaledLensCircles(cx, cy, radius);
    offset_.getLensRotations(a0, a1, a2);
    // Short lists are padded with zeros because both lenses are indexed below without checks.
    for (auto* list : {&types, &widths, &heights}) list->resize(static_cast<size_t>(n), 0);
    for (auto* list : {&cx, &cy, &radius, &a0, &a1, &a2}) list->resize(static_cast<size_t>(n), 0.0f);
    lenses_.resize(static_cast<size_t>(n));
    rotations_.resize(static_cast<size_t>(n));
    for (size_t j = 0; j < static_cast<size_t>(n); ++j) {
        MarkerLensParams& l = lenses_[j];
        l.fov = static_cast<float>(getLensFov(types[j]));
        // The views address lens pixels by index: pixel x's centre is at x, at x + 0.5 in the offset.
        l.centreX = cx[j] - 0.5f;
        l.centreY = cy[j] - 0.5f;
        l.radius = radius[j];
        l.width = widths[j];
        l.height = heights[j];
        l.lensType = types[j];
        l.panoramaWidth = 4096;
        l.panoramaHeight = 2048;
        rotations_[j] = {a0[j], a1[j], a2[j]};
    }
    // Sized once before the workers start: each of them keeps a reference to its own element,
    // which a later resize would invalidate.
    views_.resize(static_cast<size_t>(6 * n));
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < 6; ++k) {
            MarkerView& v = views_[static_cast<size_t>(6 * j + k)];
            v.lensA = j;
            // For two lenses, views 0 to 5 have A = 0 and B = 1, and views 6 to 11 the reverse.
            // optimize depends on this when it sorts points by lens.
            v.lensB = (j + 1) % n;
            v.width = kViewWidth;
            v.height = kViewHeight;
            v.scale = kViewScale;
            v.rotation = kIdentity3f;
            rotateMatZ(-90.0f - 180.0f * static_cast<float>(j), v.rotation.data());
            // k = 0 to 5 gives 90, 54, 18, -18, -54 and -90 degrees, half the seam in steps of 36;
            // the half turn about Z gives lens 1's views the other half. A view is about 48
            // degrees tall, so neighbours overlap.
            rotateMatY(90.0f - static_cast<float>(k) * 180.0f / 5.0f, v.rotation.data());
        }
    detail::runOnePerThread(static_cast<int>(views_.size()), [this](int i) { buildViewMaps(i); });
}

// Both maps share the view's rotation and differ in the lens, its angles and its half turn. With a
// correct offset, one view pixel therefore shows the same direction in both renderings, and the
// displacement between matches reflects the offset's error. Each worker writes only its own view,
// so no lock is needed.
void MarkerStitcher::buildViewMaps(int i) {
    MarkerView& v = views_[static_cast<size_t>(i)];
    v.lensAMap = buildViewToFisheyeMap(lenses_[static_cast<size_t>(v.lensA)], rotations_[static_cast<size_t>(v.lensA)],
                                       v.width, v.height, v.scale, v.rotation, 180.0f * static_cast<float>(v.lensA));
    v.lensBMap = buildViewToFisheyeMap(lenses_[static_cast<size_t>(v.lensB)], rotations_[static_cast<size_t>(v.lensB)],
                                       v.width, v.height, v.scale, v.rotation, 180.0f * static_cast<float>(v.lensB));
}

// The renderer is given the lens's width and height rather than the image's, so an image of
// another size would be addressed wrongly. The channel count is not checked here; it is passed on
// from the image.
bool MarkerStitcher::frameFits(const std::vector<cv::Mat>& frame) const {
    if (frame.size() != lenses_.size()) return false;
    for (size_t j = 0; j < frame.size(); ++j) {
        const cv::Mat& image = frame[j];
        if (image.depth() != CV_8U || image.dims != 2 || image.cols != lenses_[j].width ||
            image.rows != lenses_[j].height)
            return false;
    }
    return true;
}

void MarkerStitcher::setImages(const std::vector<std::vector<cv::Mat>>& frames) {
    const size_t count = views_.size();
    // The lists are reset only when the number of views has changed; otherwise new matches are
    // added to those already held.
    if (pointsA_.size() != count) {
        pointsA_.assign(count, {});
        pointsB_.assign(count, {});
    }
    for (const std::vector<cv::Mat>& given : frames) {
        try {
            // A frame that does not fit is skipped and the next one is tried, whereas an exception
            // ends the whole call. Points gathered before that stay in place.
            if (!frameFits(given)) {
                LLOG(ERROR) << "error";
                continue;
            }
            std::vector<cv::Mat> frame(given.size());
            // The renderer receives a bare data pointer and no row step, so rows must follow each
            // other without padding. Only images with gaps are cloned; the others share their
            // pixels.
            for (size_t j = 0; j < given.size(); ++j) frame[j] = given[j].isContinuous() ? given[j] : given[j].clone();
            detail::runOnePerThread(static_cast<int>(count), [this, &frame](int i) { matchView(i, frame); });
        } catch (...) {
            LLOG(ERROR) << "error";
            return;
        }
    }
}

void MarkerStitcher::matchView(int i, const std::vector<cv::Mat>& frame) {
    if (workerProbe()) workerProbe()(i);
    const MarkerView& v = views_[static_cast<size_t>(i)];
    const MarkerLensParams& lensA = lenses_[static_cast<size_t>(v.lensA)];
    const MarkerLensParams& lensB = lenses_[static_cast<size_t>(v.lensB)];
    const cv::Mat& a = frame[static_cast<size_t>(v.lensA)];
    const cv::Mat& b = frame[static_cast<size_t>(v.lensB)];
    // Filled in place: Mat::zeros goes through OpenCV's lazily made expression singleton, which
    // the views' threads would race to create.
    cv::Mat viewA(v.height, v.width, a.type(), cv::Scalar::all(0));
    cv::Mat viewB(v.height, v.width, b.type(), cv::Scalar::all(0));
    processInEightBands(a.data, viewA.data, v.lensAMap.get(), lensA.width, lensA.height, v.width, v.height,
                        a.channels(), 0);
    processInEightBands(b.data, viewB.data, v.lensBMap.get(), lensB.width, lensB.height, v.width, v.height,
                        b.channels(), 0);
    std::vector<cv::Point2f> pointsA, pointsB;
    SeamFeatureMatcher matcher;
    matcher.match(viewA, viewB, pointsA, pointsB);
    // Rendering and matching are done before the lock is taken, so the views run in parallel and
    // only the mapping and appending wait for each other.
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<cv::Point2f> fisheyeA, fisheyeB;
    // The angles, scale and half turn must be those used in buildViewMaps, or the points would not
    // land on the fisheye pixels the view was rendered from.
    mapViewToFisheye(fisheyeA, pointsA, lensA, rotations_[static_cast<size_t>(v.lensA)], v.rotation, v.width, v.height,
                     v.scale, 180.0f * static_cast<float>(v.lensA));
    mapViewToFisheye(fisheyeB, pointsB, lensB, rotations_[static_cast<size_t>(v.lensB)], v.rotation, v.width, v.height,
                     v.scale, 180.0f * static_cast<float>(v.lensB));
    std::vector<cv::Point2f>& outA = pointsA_[static_cast<size_t>(i)];
    std::vector<cv::Point2f>& outB = pointsB_[static_cast<size_t>(i)];
    // Mapping yields one point per input point in the same order, so entry k of both lists remains
    // a pair.
    outA.insert(outA.end(), fisheyeA.begin(), fisheyeA.end());
    outB.insert(outB.end(), fisheyeB.begin(), fisheyeB.end());
}

// Before any images are set the counts are all zero, so existing views give false; with no views
// at all the result is true.
bool MarkerStitcher::checkMatchCoverage() const {
    std::vector<size_t> counts(views_.size(), 0);
    for (size_t i = 0; i < counts.size() && i < pointsA_.size(); ++i) counts[i] = pointsA_[i].size();
    return coverageOf(counts);
}

bool MarkerStitcher::coverageOf(const std::vector<size_t>& counts) {
    // Along the seam: the first half forward, then the second half from its last view back.
    const size_t count = counts.size();
    std::vector<size_t> walk;
    // For twelve views the walk is 0 to 5, then 11 down to 6. Views 5 and 11 look the same way, so
    // the halves meet there: weak views 4, 5, 11 and 10 fail, while 4, 5, 6 and 7 are not four in
    // a row.
    for (size_t i = 0; i < count / 2; ++i) walk.push_back(i);
    for (size_t i = count; i-- > count / 2;) walk.push_back(i);
    int weak = 0;
    for (size_t i : walk) {
        // A count of 8 is weak and 9 ends the run.
        weak = counts[i] <= 8 ? weak + 1 : 0;
        if (weak >= 4) return false;
    }
    return true;
}

// The fraction is cut off: 1 match keeps 0, 33 keep 29, and from 34 on the cap of 30 applies.
int MarkerStitcher::keptPairs(int count) { return std::min(static_cast<int>(0.9 * count), 30); }

// The chosen pair is swapped to the end and popped, at the same index in both lists, so pairs stay
// together but their order changes. Both lists must have the same length. The generator's sequence
// is fixed by the C++ standard, and the plain remainder keeps the picks independent of the
// library.
void MarkerStitcher::thinToCount(std::vector<cv::Point2f>& a, std::vector<cv::Point2f>& b, size_t keep, unsigned seed) {
    // A generator of our own with a fixed seed: the same matches give the same offset on every run.
    std::mt19937 random(seed);
    while (a.size() > keep && !a.empty()) {
        const size_t j = static_cast<size_t>(random()) % a.size();
        std::swap(a[j], a.back());
        std::swap(b[j], b.back());
        a.pop_back();
        b.pop_back();
    }
}

bool MarkerStitcher::optimize(LensOffset& result) {
    int n = 0;
    offset_.getLensCount(n);
    if (n != 2) {
        result = offset_;
        return false;
    }
    std::vector<std::vector<cv::Point2f>> observations(static_cast<size_t>(n));
    for (size_t i = 0; i < views_.size() && i < pointsA_.size(); ++i) {
        // Copies are thinned, so the stored points stay complete for checkMatchCoverage and for
        // later calls.
        std::vector<cv::Point2f> a = pointsA_[i];
        std::vector<cv::Point2f> b = pointsB_[i];
        const size_t common = std::min(a.size(), b.size());
        a.resize(common);
        b.resize(common);
        thinToCount(a, b, static_cast<size_t>(keptPairs(static_cast<int>(common))), static_cast<unsigned>(i + 1));
        // Matched pixel indices to the offset's continuous coordinates, which the optimiser works in.
        for (auto* list : {&a, &b})
            for (cv::Point2f& p : *list) p += cv::Point2f(0.5f, 0.5f);
        // Views 6 to 11 have lens 1 as A, so their A points go into list 1 and their B points into
        // list 0. Both lists grow by the same number per view, which keeps entry k of one paired
        // with entry k of the other; twelve full views give 360 pairs.
        std::vector<cv::Point2f>& listA = observations[static_cast<size_t>(views_[i].lensA)];
        std::vector<cv::Point2f>& listB = observations[static_cast<size_t>(views_[i].lensB)];
        listA.insert(listA.end(), a.begin(), a.end());
        listB.insert(listB.end(), b.begin(), b.end());
    }
    MarkerOptimizer optimizer;
    optimizer.setOffset(offset_);
    optimizer.setObservations(observations);
    if (leastSquares_ != 0) {
        optimizer.setFixedMask(fixedMask_);
        optimizer.solveLeastSquares();
    } else {
        optimizer.refineGaussNewton();
    }
    // The stored offset is replaced as well, so another call to optimize starts from this result.
    const int status = optimizer.takeOffset(offset_);
    result = offset_;
    return status == 1;
}

}  // namespace vel
