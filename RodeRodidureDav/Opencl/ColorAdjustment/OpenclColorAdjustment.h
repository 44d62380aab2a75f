#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"

namespace vel {

// Evens out the colour of the two lenses for the OpenCL template blender: per frame it measures
// both lenses inside their overlap and builds per-lens gain maps (three floats per panorama
// pixel) that the blend multiplies into each lens. Everything is measured in the rotated grid
// (the panorama turned +90° about Y, where the seam runs along the middle row); all pixel work
// runs on the device. Every image it allocates starts zero-filled.
class OpenclColorAdjustment {
public:
    OpenclColorAdjustment() = default;
    OpenclColorAdjustment(const OpenclColorAdjustment&) = delete;
    OpenclColorAdjustment& operator=(const OpenclColorAdjustment&) = delete;

    // Set-up, in this order. Each returns 0 or the code of the first kernel that failed.
    void setLensGeometry(const LensOffset& offset);
    int setSpherePoints(const cv::UMat& map);
    int setAlphas(const std::vector<cv::UMat>& alphas);
    int setMaps(const cv::UMat& stack);
    int setLensFlag(bool on);

    // Per frame: images[0] serves lens 0, images[1] lens 1 (CV_8UC3 or CV_16UC1). Returns 0, −1
    // before the set-up or for fewer than two images, or the failing kernel's code; on failure
    // every gain is left at 1.
    int update(const std::vector<cv::UMat>& images);
    void getGainMap(cv::UMat& out) const { out = gainMapStack; }
    void getGainMaps(std::vector<cv::UMat>& out) const { out = gainMaps; }

    int rotateImages(const std::vector<cv::UMat>& images);
    int buildRotateMap(cv::UMat& map, const cv::UMat& rotation);

protected:
    int compensateOnDevice(const std::vector<cv::UMat>& images);
    void resetGains();

    int panoWidth = 1024;
    int panoHeight = 512;
    std::vector<float> circleCentreX, circleCentreY, circleRadius;
    std::vector<int> imageWidths, imageHeights;
    int lensCount = 0;
    bool radialWeighting = false;
    cv::UMat radialWeights;
    std::vector<cv::UMat> rotatedAlphas;
    std::vector<cv::UMat> rotatedMasks;
    std::vector<cv::UMat> rotatedLensMaps;
    std::vector<cv::UMat> gainMaps;
    cv::UMat gainMapStack;
    cv::UMat lensMapStack;
    cv::UMat sphereMap;
    cv::UMat rotateMapPlus90;
    cv::UMat rotateMapMinus90;
};

}  // namespace vel
