/*
 * Warps lens images into a turned panorama, cuts neighbouring masks against each other there, and
 * turns the cut masks back into alpha ramps. setSpherePoints has to run first, because setAlphas
 * and setMaps sample through the +90° map it builds. Those two prepare what stays the same between
 * frames: turned masks, turned lens maps and a clone of each normalised alpha. apply then does the
 * per-frame work on copies of the masks and writes its result into the alpha matrices it was
 * given, so repeated calls start from the same templates.
 */
#include "BlenderBase/SeamFinder.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/seam_finders.hpp>

#include "color_adjustment/RotatedGrid.h"
#include "llog/llog.h"
#include "row_bands/RowBands.h"
#include "remap/ParallelRemap.h"

namespace vel {

SeamFinder::SeamFinder() : closeKernel(cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5), cv::Point(2, 2))) {}

// Keeps a header on the caller's map, not a copy of its pixels. Both rotation maps are derived
// from it, so a new sphere map also calls for setAlphas and setMaps again.
void SeamFinder::setSpherePoints(const cv::Mat& map) {
    sphereMap = map;
    for (cv::Mat* m : {&rotateMapPlus90, &rotateMapMinus90})
        if (m->rows != map.rows || m->cols != map.cols || m->type() != CV_32FC2)
            m->create(map.rows, map.cols, CV_32FC2);
    buildRotationMap(rotateMapPlus90, rotationAboutY(90.0f), 8);
    buildRotationMap(rotateMapMinus90, rotationAboutY(-90.0f), 8);
}

void SeamFinder::buildRotationMap(cv::Mat& map, const cv::Mat& rotation, int threads) const {
    fillRotationMap(map, sphereMap, rotation, threads);
}

void SeamFinder::normalizeWeights(std::vector<cv::Mat>& weights, int threads) {
    if (weights.empty()) return;
    const cv::Size size = weights[0].size();
    detail::runRowBands(size.height, threads, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i)
            for (int j = 0; j < size.width; ++j) {
                float s = 0;
                for (const cv::Mat& w : weights) s += w.ptr<float>(i)[j];
                // Pixels that no lens covers have sum 0 and keep their zeros instead of being
                // divided by it. Two weights of 0.6 sum to 1.2 and become 0.5 each.
                if (s > 0)
                    for (cv::Mat& w : weights) w.ptr<float>(i)[j] /= s;
            }
    });
}

void SeamFinder::alphaToMask(const cv::Mat& alpha, cv::Mat& mask, int threads) {
    if (mask.rows != alpha.rows || mask.cols != alpha.cols) mask = cv::Mat::zeros(alpha.size(), CV_8U);
    detail::runRowBands(alpha.rows, threads, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const float* a = alpha.ptr<float>(i);
            uint8_t* m = mask.ptr<uint8_t>(i);
            // The comparison is made in double: the float nearest to 0.2 is slightly above the
            // double 0.2, so an alpha stored as 0.2f still gives 255.
            for (int j = 0; j < alpha.cols; ++j) m[j] = static_cast<double>(a[j]) > 0.2 ? 255 : 0;
        }
    });
}

void SeamFinder::maskToAlpha(cv::Mat shape, cv::Mat& alpha, const cv::Mat& mask) {
    for (int i = 0; i < shape.rows; ++i)
        for (int j = 0; j < shape.cols; ++j) alpha.ptr<float>(i)[j] = mask.ptr<uint8_t>(i)[j] ? 1.0f : 0.0f;
}

void SeamFinder::setAlphas(const std::vector<cv::Mat>& list) {
    // Copying the vector copies only Mat headers, so the normalisation here and the writes in
    // apply reach the caller's pixels.
    alphas = list;
    // Has to come before the loop, since both the thresholded masks and the cloned ceilings are
    // taken from normalised values.
    normalizeWeights(alphas, 8);
    rotatedMasks.clear();
    baseAlphas.clear();
    for (const cv::Mat& a : alphas) {
        cv::Mat m;
        alphaToMask(a, m, 8);
        cv::Mat t(m.rows, m.cols, CV_8U);
        remapParallel8U(m, t, rotateMapPlus90, 0, 0, 8);
        rotatedMasks.push_back(t);
        // A deep copy is needed: apply overwrites alphas, and a shared header would make the
        // ceiling shrink from frame to frame.
        baseAlphas.push_back(a.clone());
    }
}

void SeamFinder::setMaps(const std::vector<cv::Mat>& list) {
    rotatedLensMaps.clear();
    for (const cv::Mat& map : list) {
        cv::Mat rotated(map.rows, map.cols, CV_32FC2);
        remapParallel32FC2(map, rotated, rotateMapPlus90, 0, 0, 8);
        rotatedLensMaps.push_back(rotated);
    }
}

void SeamFinder::findSeamPair(const cv::Mat& image1, const cv::Mat& image2, cv::Mat& mask1, cv::Mat& mask2) {
    // Both images cover the whole turned panorama, so they share one origin and their full areas
    // overlap.
    const std::vector<cv::Point> corners{cv::Point(0, 0), cv::Point(0, 0)};
    {
        // The finder edits its masks in place, and these UMats are views of mask1 and mask2, which
        // is how the cut gets back to the caller.
        std::vector<cv::UMat> masks{mask1.getUMat(cv::ACCESS_FAST), mask2.getUMat(cv::ACCESS_FAST)};
        cv::Mat f1, f2;
        image1.convertTo(f1, CV_32FC3, 1, 0);
        image2.convertTo(f2, CV_32FC3, 1, 0);
        std::vector<cv::UMat> images{f1.getUMat(cv::ACCESS_READ), f2.getUMat(cv::ACCESS_READ)};
        cv::Ptr<cv::detail::GraphCutSeamFinder> finder = cv::makePtr<cv::detail::GraphCutSeamFinder>(
            cv::detail::GraphCutSeamFinderBase::COST_COLOR, 10000.f, 1000.f);
        finder->find(images, corners, masks);
        finder.release();
        // The UMats go before the Mats they were taken from.
        images.clear();
        masks.clear();
    }
}

void SeamFinder::apply(const std::vector<cv::Mat>& images) {
    const size_t n = images.size();
    // Checked before anything is written, so a refused call leaves the previous frame's alphas
    // whole.
    if (n == 0 || n != rotatedMasks.size() || n != rotatedLensMaps.size() || n != alphas.size()) {
        LLOG(ERROR) << "vel::SeamFinder::apply: " << n << " images for " << alphas.size()
                    << " lenses, alphas left as they were";
        return;
    }
    for (const cv::Mat& image : images) {
        if (image.type() != CV_8UC3) {
            LLOG(ERROR) << "vel::SeamFinder::apply: images must be 8-bit BGR, alphas left as they were";
            return;
        }
    }
    const int count = static_cast<int>(n);
    std::vector<cv::Mat> warped(n);
    detail::runOnePerThread(count, [&](int i) {
        cv::Mat w = cv::Mat::zeros(rotatedLensMaps[i].size(), CV_8UC3);
        // The lens maps hold x / width, as the blend reads them: read at x / width · width.
        cv::Mat at;
        // Channel 0 is scaled by the columns and channel 1 by the rows: x = 0.25 in an image 3840
        // wide becomes 960.
        cv::multiply(rotatedLensMaps[i], cv::Scalar(images[i].cols, images[i].rows), at);
        remapParallelMasked8UC3(images[i], w, at, rotatedMasks[i], 0, 0, 8);
        warped[i] = w;
    });
    std::vector<cv::Mat> masks(n);
    // The cut eats into these masks, so it works on clones and the next frame starts again from
    // the uncut ones.
    for (size_t i = 0; i < n; ++i) masks[i] = rotatedMasks[i].clone();
    // Pairs that share a mask never run at once: even pairs first, then odd ones.
    for (int parity = 0; parity < 2; ++parity) {
        std::vector<int> pairs;
        for (int j = parity; j < count; j += 2) pairs.push_back(j);
        detail::runOnePerThread(static_cast<int>(pairs.size()), [&](int p) {
            // The last lens pairs with the first. Four lenses give 0-1 and 2-3, then 1-2 and 3-0;
            // two lenses give 0-1, then 1-0 on the masks already cut.
            const int j = pairs[p], k = (j + 1) % count;
            findSeamPair(warped[j], warped[k], masks[j], masks[k]);
        });
    }
    detail::runOnePerThread(count, [&](int j) {
        cv::Mat b = cv::Mat::zeros(sphereMap.size(), CV_8U);
        remapParallel8U(masks[j], b, rotateMapMinus90, 0, 0, 8);
        // Dilating and then eroding with the same kernel closes small holes and cracks, which
        // would otherwise count as edges and pull the distance ramp down around them.
        cv::dilate(b, b, closeKernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        cv::erode(b, b, closeKernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        // Each non-zero pixel gets its distance to the nearest zero pixel. The result stays in the
        // blender's band only while size and type match; otherwise OpenCV would allocate a new
        // matrix and the blender would not see it.
        cv::distanceTransform(b, alphas[j], cv::DIST_L1, 3, CV_32F);
        alphas[j].convertTo(alphas[j], alphas[j].type(), static_cast<double>(0.01f), 0);
        cv::threshold(alphas[j], alphas[j], 1, 1, cv::THRESH_TRUNC);
        // With a template of 0.8, a pixel 30 steps from the edge gets 0.3, while one 150 steps
        // away is capped from 1.5 to 1 and then lowered to 0.8.
        cv::min(alphas[j], baseAlphas[j], alphas[j]);
    });
}

}  // namespace vel
