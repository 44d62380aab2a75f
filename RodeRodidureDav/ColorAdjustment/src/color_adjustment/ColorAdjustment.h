#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"

namespace vel {

// Evens out brightness and colour between the two lenses of a dual-fisheye frame. The blender
// hands it, once, its direction map, two alpha templates and two lens maps; everything is then
// measured in the rotated grid (the panorama turned +90° about Y, where the seam between the
// lenses runs along the middle rows). Per frame, update measures both lenses inside their
// overlap and rewrites either per-lens gain maps (method 1) or per-lens tone tables (method 2).
class ColorAdjustment {
public:
    ColorAdjustment() = default;
    ~ColorAdjustment() = default;
    ColorAdjustment(const ColorAdjustment&) = delete;
    ColorAdjustment& operator=(const ColorAdjustment&) = delete;

    // Set-up, in the blender's order.
    void setLensGeometry(const LensOffset& offset);
    void setSpherePoints(const cv::Mat& directions);
    void setAlphas(const std::vector<cv::Mat>& alphas);
    void setMaps(const std::vector<cv::Mat>& maps);
    void setMode(int mode) { compensationMode = mode; }
    void setRampRatio(float ratio) { rampRatio = ratio; }
    void setLensFlag(bool on);

    void getGainMap(cv::Mat& out) const { out = gainMapStack; }
    void getGainMaps(std::vector<cv::Mat>& out) const { out = gainMaps; }
    // Copies of lens 0's and lens 1's tone tables (method 2), indexed by an 8-bit value.
    void getTables(std::vector<cv::Vec3b>& table0, std::vector<cv::Vec3b>& table1) const {
        table0 = toneLut0;
        table1 = toneLut1;
    }

    // Per frame: images[0] serves lens 0, images[1] lens 1 (the blender passes one frame twice),
    // both CV_8UC3 or both CV_16UC1. Anything else is refused with an ERROR line.
    void update(std::vector<cv::Mat>& images);
    void computeGainMaps(std::vector<cv::Mat>& images);
    void computeToneLuts(std::vector<cv::Mat>& images);
    // Means of A and B (four channels each, zero-filled) over the mask's pixels of the columns
    // [first, end), wrapping around the width, whose largest channel difference is below T.
    static void pairedMeans(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, int first, int end, int threshold,
                            double meansA[4], double meansB[4]);

    // Stand-alone use on a dual-fisheye frame (lens 0 in the left half): set-up from the offset
    // text and the frame size, then adjust evens out lightness and blue/red balance in place,
    // measured in two strips along the seam. A refused offset or frame gets an ERROR line and
    // changes nothing.
    void setup(const std::string& offsetText, int sourceWidth, int sourceHeight);
    void init(const std::string& offsetText);
    void adjust(cv::Mat& frame) const;
    void buildSeamMaps();
    void buildVignetteWeights(cv::Mat& weights, int bands) const;
    static void mirrorMapX(cv::Mat& map, int bands);
    void buildStripMap0(cv::Mat& strip, int lens, int bands) const;
    void buildStripMap1(cv::Mat& strip, int lens, int bands) const;
    static void pairedStripMeans(const cv::Mat& a, const cv::Mat& b, double meansA[4], double meansB[4], int threshold);
    static void applyLuminanceWeights(cv::Mat& plane, const cv::Mat& weights, int bands);
    static void applyChannelGains(cv::Mat& image, float g0, float g1, float g2, int bands);

    // Statistics of pixel pairs (the same row and column of two images) whose largest channel
    // difference is below T.
    static void pairedMaskedMeans(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, double meanA[4],
                                  double meanB[4], int threshold);
    // Rows first … end − 1, each taken modulo the row count; appended, nothing cleared.
    static void collectPairedPixels8UC3(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask,
                                        std::vector<cv::Vec3b>& outA, std::vector<cv::Vec3b>& outB, int firstRow,
                                        int endRow, int threshold);
    static void collectPairedPixels16UC1(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask,
                                         std::vector<uint16_t>& outA, std::vector<uint16_t>& outB, int firstRow,
                                         int endRow, int threshold);
    static void collectPairedPixels16UC3(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask,
                                         std::vector<cv::Vec3w>& outA, std::vector<cv::Vec3w>& outB, int firstRow,
                                         int endRow, int threshold);
    static void clampImage(cv::Mat& image, float low, float high, int bands);
    // Gains (gA, gB) of two 8-bit one-channel images that bring their means together while
    // staying near 1: a 2 × 1 CV_64F matrix.
    static cv::Mat solveGainPair(const cv::Mat& a, const cv::Mat& b);
    // Scales the rim (beyond 0.7 of the radius) of lens 0's picture A and lens 1's picture B.
    void applyRadialGain(cv::Mat& a, cv::Mat& b, float gain0, float gain1) const;

    // Helpers of the set-up.
    void buildSphereMap(cv::Mat& out, int bands) const;
    static void maskFromAlpha(const cv::Mat& src, cv::Mat& dst, int bands);
    void buildRotationMap(cv::Mat& map, const cv::Mat& rotation, int bands) const;

protected:
    void makeLensImages(const std::vector<cv::Mat>& images, std::vector<cv::Mat>& lensImages) const;

    // Lens geometry.
    std::vector<int> lensTypes;
    int offsetCode = 0;
    // Lens circles with their centres in pixel indices (pixel x's centre at x), as every loop here
    // addresses pixels; the offset holds them in continuous coordinates (at x + 0.5).
    std::vector<float> circleCentreX, circleCentreY, circleRadius;
    static void toPixelIndices(std::vector<float>& centreX, std::vector<float>& centreY) {
        for (float& c : centreX) c -= 0.5f;
        for (float& c : centreY) c -= 0.5f;
    }
    std::vector<float> lensRotationX, lensRotationY, lensRotationZ;
    std::vector<int> imageWidths, imageHeights;
    int lensCount = 0;

    // Panorama.
    int panoWidth = 1024;
    int panoHeight = 512;
    cv::Mat sphereMap;
    cv::Mat rotateMapPlus90;
    cv::Mat rotateMapMinus90;

    // Rotated grid.
    std::vector<cv::Mat> rotatedAlphas;
    std::vector<cv::Mat> rotatedMasks;
    cv::Mat overlapMask;
    int overlapFirstRow = 0, overlapEndRow = 0;  // rows of overlapMask that hold a set byte
    std::vector<cv::Mat> lensMaps;
    std::vector<cv::Mat> rotatedLensMaps;

    // Compensation.
    int compensationMode = 1;
    float rampRatio = 0.5f;
    cv::Mat gainMapStack;
    std::vector<cv::Mat> gainMaps;
    bool radialWeighting = false;
    cv::Mat radialWeights;
    std::vector<cv::Vec3b> toneLut0, toneLut1;

    // Stand-alone adjustment.
    int imageWidth = 0, imageHeight = 0;
    int stripWidth = 30, stripLength = 900;
    float stripStartAngle = -150.0f, stripEndAngle = 150.0f;
    cv::Mat fisheyeMap0, fisheyeMap1;
    cv::Mat stripMap0, stripMap1;
    cv::Mat vignetteWeights;
};

namespace detail {
// Rows a lens's gain ramp has run at row k of an H-row grid: lens 0's max(0, k − H / q), or
// lens 1's max(0, H − k − 1 − H / q), truncated.
int gainRampLength(int row, int rows, float q, bool towardLastRow);
// Paired means of A and B (8- or 16-bit, up to four channels) over the mask's set pixels of rows
// [rowFirst, rowEnd) and of columns [first, end) wrapping around the width, whose largest channel
// difference is below T. Zeros when nothing counts or the images do not fit together.
void pairedMeansInWindow(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, int first, int end, int threshold,
                         int rowFirst, int rowEnd, double meansA[4], double meansB[4]);
}  // namespace detail

}  // namespace vel
