#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "marker_stitcher/MarkerView.h"

namespace vel {

// How well lens parameters explain the marker stitcher's matched points, and a greedy coordinate
// search that lowers it. Observations: per view, the lens-A points and the lens-B points (fisheye
// pixels, entry i of both the same feature). Distance kind 2 compares in the view image (pixels
// squared), kind 3 on the unit sphere (squared chords); any other kind gives 0.
class CalculateParams {
public:
    static double getDistance(const std::vector<std::vector<cv::Point2f>>& pointsA,
                              const std::vector<std::vector<cv::Point2f>>& pointsB,
                              const std::vector<MarkerLensParams>& lenses,
                              const std::vector<MarkerLensRotation>& rotations, const std::vector<MarkerView>& views,
                              int kind);
    // Only the views of one lens: kind 2 those whose lens A it is, kind 3 those it takes part in.
    static double getDistance(const std::vector<std::vector<cv::Point2f>>& pointsA,
                              const std::vector<std::vector<cv::Point2f>>& pointsB,
                              const std::vector<MarkerLensParams>& lenses,
                              const std::vector<MarkerLensRotation>& rotations, const std::vector<MarkerView>& views,
                              int lens, int kind);
    static void refine(const std::vector<std::vector<cv::Point2f>>& pointsA,
                       const std::vector<std::vector<cv::Point2f>>& pointsB, std::vector<MarkerLensParams>& lenses,
                       std::vector<MarkerLensRotation>& rotations, const std::vector<MarkerView>& views);
    // Sweeps of ±0.2° on the rotations of lenses 1.. and ±0.5 px on every circle, keeping any
    // trial that does not raise the distance; ends after three sweeps without change, or 100.
    static void refineWith(const std::vector<std::vector<cv::Point2f>>& pointsA,
                           const std::vector<std::vector<cv::Point2f>>& pointsB, std::vector<MarkerLensParams>& lenses,
                           std::vector<MarkerLensRotation>& rotations, const std::vector<MarkerView>& views, int kind);
    // Keeps min(⌊2n/3⌋, 30) pairs chosen by a seeded generator.
    static void thinPairs(std::vector<cv::Point2f>& a, std::vector<cv::Point2f>& b);
    static double sumSquaredDistances(const std::vector<cv::Vec3f>& a, const std::vector<cv::Vec3f>& b);

    static constexpr int kMaxSweeps = 100;
};

}  // namespace vel
