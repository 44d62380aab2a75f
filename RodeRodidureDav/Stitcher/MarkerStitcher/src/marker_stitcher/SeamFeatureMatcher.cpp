/*
 * Finds pairs of corresponding points by running two feature engines over the same image regions
 * and pooling their mutual best matches. The pooled pairs then pass through direction histograms,
 * a RANSAC homography and a patch correlation, and the survivors are shifted from region to image
 * coordinates. Throughout, the two point lists stay parallel, so a step that drops a pair drops it
 * from both. OpenCV errors end in a catch block along the way, so callers see fewer pairs or a
 * false return instead of an exception.
 */
#include "marker_stitcher/SeamFeatureMatcher.h"

#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace vel {

namespace {

// A patch covers the pixels from 25 before the point to 24 after it on each axis. kHalfPatch has
// to stay half of kPatch, or the patches are no longer centred on their points.
constexpr int kPatch = 50;
constexpr int kHalfPatch = 25;

}  // namespace

cv::Ptr<cv::Feature2D> createSecondFeatureEngine() {
    return cv::KAZE::create(false, false, 0.001f, 4, 3, cv::KAZE::DIFF_PM_G2);
}

// One matcher serves both engines: "BruteForce" measures L2 distance, which takes AKAZE's byte
// descriptors as well as KAZE's float descriptors. A Hamming matcher would reject the latter.
SeamFeatureMatcher::SeamFeatureMatcher()
    : akaze_(cv::AKAZE::create(cv::AKAZE::DESCRIPTOR_MLDB, 0, 3, 0.001f, 4, 4, cv::KAZE::DIFF_PM_G2)),
      second_(createSecondFeatureEngine()),
      matcher_(cv::DescriptorMatcher::create("BruteForce")) {}

SeamFeatureMatcher::~SeamFeatureMatcher() {
    matcher_.release();
    second_.release();
    akaze_.release();
}

void SeamFeatureMatcher::match(const cv::Mat& image1, const cv::Mat& image2, std::vector<cv::Point2f>& points1,
                               std::vector<cv::Point2f>& points2) {
    points1.clear();
    points2.clear();
    try {
        // The rectangle of image 1 is used for both images. If image 2 is smaller, taking its
        // region throws inside matchRegions, which returns false and leaves both lists empty.
        const cv::Rect whole(0, 0, image1.cols, image1.rows);
        matchRegions(image1, image2, whole, whole, points1, points2);
    } catch (...) {
        // The matcher logs nothing: a failed match keeps what was found before the error.
    }
}

// Works in region coordinates until the end. True means only that no error occurred: it is also
// returned when too few pairs survived and nothing was appended.
bool SeamFeatureMatcher::matchRegions(const cv::Mat& image1, const cv::Mat& image2, const cv::Rect& region1,
                                      const cv::Rect& region2, std::vector<cv::Point2f>& points1,
                                      std::vector<cv::Point2f>& points2) {
    try {
        const cv::Mat sub1 = image1(region1);
        const cv::Mat sub2 = image2(region2);
        std::vector<cv::Point2f> candidates1, candidates2;
        // Both engines add to the same lists, so the filters below vote over the pairs of both
        // together. A point found by both engines can appear twice.
        appendPass(akaze_, sub1, sub2, candidates1, candidates2);
        appendPass(second_, sub1, sub2, candidates1, candidates2);
        if (skipGeometricFilters_ == 0) {
            filterByDirections(candidates1, candidates2);
            filterByHomography(candidates1, candidates2);
        }
        // The patches are cut from the regions, so this must run before the origins are added.
        verifyByTemplate(sub1, sub2, candidates1, candidates2);
        // A lone surviving pair is dropped. With region 1 at (100, 40), a candidate at (12.5, 8)
        // is appended as (112.5, 48).
        if (candidates1.size() >= 2) {
            const cv::Point2f origin1(static_cast<float>(region1.x), static_cast<float>(region1.y));
            const cv::Point2f origin2(static_cast<float>(region2.x), static_cast<float>(region2.y));
            for (size_t i = 0; i < candidates1.size(); ++i) {
                points1.push_back(candidates1[i] + origin1);
                points2.push_back(candidates2[i] + origin2);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

void SeamFeatureMatcher::appendPass(const cv::Ptr<cv::Feature2D>& engine, const cv::Mat& image1, const cv::Mat& image2,
                                    std::vector<cv::Point2f>& list1, std::vector<cv::Point2f>& list2) {
    std::vector<cv::KeyPoint> keypoints1, keypoints2;
    cv::Mat descriptors1, descriptors2;
    engine->detectAndCompute(image1, cv::noArray(), keypoints1, descriptors1);
    engine->detectAndCompute(image2, cv::noArray(), keypoints2, descriptors2);
    crossCheckMatches(descriptors1, descriptors2, keypoints1, keypoints2, list1, list2);
}

void SeamFeatureMatcher::crossCheckMatches(const cv::Mat& descriptors1, const cv::Mat& descriptors2,
                                           const std::vector<cv::KeyPoint>& keypoints1,
                                           const std::vector<cv::KeyPoint>& keypoints2, std::vector<cv::Point2f>& list1,
                                           std::vector<cv::Point2f>& list2) {
    if (keypoints1.empty() || keypoints2.empty()) return;
    try {
        std::vector<cv::DMatch> matches12, matches21;
        // The matcher gives one entry per query descriptor, in query order, so matches21 can be
        // indexed by an image 2 keypoint. If keypoint 3 of image 1 picks keypoint 8, the pair
        // stays only when matches21[8].trainIdx is 3.
        matcher_->match(descriptors1, descriptors2, matches12);
        matcher_->match(descriptors2, descriptors1, matches21);
        for (const cv::DMatch& m : matches12) {
            if (m.trainIdx < 0 || static_cast<size_t>(m.trainIdx) >= matches21.size()) continue;
            if (matches21[static_cast<size_t>(m.trainIdx)].trainIdx != m.queryIdx) continue;
            list1.push_back(keypoints1[static_cast<size_t>(m.queryIdx)].pt);
            list2.push_back(keypoints2[static_cast<size_t>(m.trainIdx)].pt);
        }
    } catch (...) {
        // A failed match keeps the pairs appended before the error.
    }
}

void SeamFeatureMatcher::filterByDirection(std::vector<cv::Point2f>& list1, std::vector<cv::Point2f>& list2,
                                           const cv::Point2f& reference) {
    const size_t n = std::min(list1.size(), list2.size());
    std::vector<int> bins(n);
    int histogram[360] = {};
    for (size_t i = 0; i < n; ++i) {
        const cv::Point2f d = list1[i] - list2[i] - reference;
        // atan2 gives -180 to 180 degrees. Adding 360.5 makes the value positive and turns the
        // later truncation into rounding: -0.3 becomes 360.2 and bin 0, 89.6 becomes 450.1 and bin
        // 90.
        const float degrees = std::atan2(d.y, d.x) * 180.0f / 3.1415927f + 360.5f;
        int bin = static_cast<int>(std::fmod(degrees, 360.0f));
        if (bin < 0 || bin > 359) bin = 0;  // a displacement that is not a number
        bins[i] = bin;
        ++histogram[bin];
    }
    int mode = 0;
    for (int b = 1; b < 360; ++b)
        if (histogram[b] > histogram[mode]) mode = b;
    std::vector<cv::Point2f> kept1, kept2;
    for (size_t i = 0; i < n; ++i) {
        // Distance around the circle: bins 358 and 2 differ by 356, which becomes 4, so the pair
        // is kept.
        int diff = std::abs(bins[i] - mode);
        if (diff > 180) diff = 360 - diff;
        if (diff < 5) {
            kept1.push_back(list1[i]);
            kept2.push_back(list2[i]);
        }
    }
    // The lists change only here, after everything that can throw, so a failed pass leaves them
    // paired and complete for filterByDirections.
    list1.swap(kept1);
    list2.swap(kept2);
}

void SeamFeatureMatcher::filterByDirections(std::vector<cv::Point2f>& list1, std::vector<cv::Point2f>& list2) {
    // A long reference turns the angle test into a limit on sideways displacement. With (220, 0),
    // a displacement of (20, 0) gives (-200, 0), 180 degrees; (20, 10) gives bin 177 and stays
    // beside a mode of 180, while (20, 20) gives 174 and goes. The X references limit the Y part
    // and the Y references the X part. Each pass finds its mode anew among the survivors.
    static const cv::Point2f kReferences[] = {{220, 0}, {-220, 0}, {0, 220}, {0, -220},
                                              {200, 0}, {-200, 0}, {0, 200}, {0, -200}};
    try {
        for (const cv::Point2f& reference : kReferences) filterByDirection(list1, list2, reference);
    } catch (...) {
        // A failed pass keeps the pairs that the passes before it kept.
    }
}

void SeamFeatureMatcher::filterByHomography(std::vector<cv::Point2f>& list1, std::vector<cv::Point2f>& list2) {
    const std::vector<cv::Point2f> copy1 = std::move(list1);
    const std::vector<cv::Point2f> copy2 = std::move(list2);
    list1.clear();
    list2.clear();
    // Both lists are already empty here, so returning early discards the pairs. Four pairs in
    // general position fit a homography exactly; seven leave at least three that can disagree with
    // it.
    if (copy1.size() < 7 || copy2.size() != copy1.size()) return;
    std::vector<uchar> mask;
    cv::findHomography(copy1, copy2, cv::RANSAC, 3.0, mask);
    // Pairs within 3 pixels of the fitted homography have a non-zero mask entry. The second bound
    // covers an empty mask, which keeps nothing.
    for (size_t i = 0; i < copy1.size() && i < mask.size(); ++i) {
        if (mask[i] == 0) continue;
        list1.push_back(copy1[i]);
        list2.push_back(copy2[i]);
    }
}

void SeamFeatureMatcher::verifyByTemplate(const cv::Mat& image1, const cv::Mat& image2, std::vector<cv::Point2f>& list1,
                                          std::vector<cv::Point2f>& list2) {
    try {
        std::vector<cv::Point2f> kept1, kept2;
        const size_t n = std::min(list1.size(), list2.size());
        const auto inside = [](const cv::Mat& image, int x, int y) {
            return x >= 0 && x + kPatch <= image.cols && y >= 0 && y + kPatch <= image.rows;
        };
        for (size_t i = 0; i < n; ++i) {
            // The cast truncates towards zero, so x = 24.6 gives -0.4 and then column 0, which
            // still counts as inside.
            const int x1 = static_cast<int>(list1[i].x - kHalfPatch), y1 = static_cast<int>(list1[i].y - kHalfPatch);
            const int x2 = static_cast<int>(list2[i].x - kHalfPatch), y2 = static_cast<int>(list2[i].y - kHalfPatch);
            if (!inside(image1, x1, y1) || !inside(image2, x2, y2)) continue;
            cv::Mat score;
            // Patch and template have the same size, so the score is a single value. It is
            // normalised without subtracting the mean, so a pure gain difference between the
            // images does not change it.
            cv::matchTemplate(image1(cv::Rect(x1, y1, kPatch, kPatch)), image2(cv::Rect(x2, y2, kPatch, kPatch)), score,
                              cv::TM_CCORR_NORMED);
            if (score.at<float>(0, 0) >= 0.9f) {
                kept1.push_back(list1[i]);
                kept2.push_back(list2[i]);
            }
        }
        list1.swap(kept1);
        list2.swap(kept2);
    } catch (...) {
        // A failed check leaves both lists as they were.
    }
}

}  // namespace vel
