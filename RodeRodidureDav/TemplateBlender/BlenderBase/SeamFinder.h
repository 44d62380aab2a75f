#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace vel {

// Replaces the blender's fixed alpha templates, frame by frame, by alphas that follow a graph-cut
// seam through the image content. Each lens's image is warped into the panorama turned +90°
// about Y (where the seam runs along rows), neighbouring lenses' overlap is cut along the
// cheapest colour path, and the cut masks, turned back, become ramps rising 0.01 per pixel of
// city-block distance from their edge, never above the lens's normalised template.
class SeamFinder {
public:
    SeamFinder();

    void setSpherePoints(const cv::Mat& sphereMap);
    // Views of the blender's alpha bands: normalised in place, and rewritten by apply.
    void setAlphas(const std::vector<cv::Mat>& alphas);
    void setMaps(const std::vector<cv::Mat>& lensMaps);
    // One CV_8UC3 image per lens (the blender passes its frame once per lens); anything else is
    // refused with an ERROR line and the alphas stay as they were.
    void apply(const std::vector<cv::Mat>& images);

protected:
    static void normalizeWeights(std::vector<cv::Mat>& weights, int threads);
    void buildRotationMap(cv::Mat& map, const cv::Mat& rotation, int threads) const;
    static void alphaToMask(const cv::Mat& alpha, cv::Mat& mask, int threads);
    static void findSeamPair(const cv::Mat& image1, const cv::Mat& image2, cv::Mat& mask1, cv::Mat& mask2);
    static void maskToAlpha(cv::Mat shape, cv::Mat& alpha, const cv::Mat& mask);

    cv::Mat rotateMapPlus90;
    cv::Mat rotateMapMinus90;
    cv::Mat sphereMap;
    cv::Mat closeKernel;
    std::vector<cv::Mat> baseAlphas;
    std::vector<cv::Mat> alphas;
    std::vector<cv::Mat> rotatedMasks;
    std::vector<cv::Mat> rotatedLensMaps;
};

}  // namespace vel
