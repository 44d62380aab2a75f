#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"

namespace vel {

// Fixed per-lens colour gains for lenses behind a protective case (lens types 17 and 27): the
// housing darkens towards the edge of each lens's field, so the gain grows with the angle from
// the lens's axis. Computed once from the direction map alone. It also measures the two lenses'
// mean colour in a strip along the seam and turns their ratio into gain maps.
class ColorAdjust {
public:
    ColorAdjust() = default;

    void setOffset(std::string offset);
    void setSpherePoints(const cv::Mat& map);
    // Takes nothing: the housing gains follow from the directions alone, not from the alphas.
    void setAlphas(const std::vector<cv::Mat>& alphas);
    // Appends a deep copy of each map (panorama pixel → normalised frame position).
    void setMaps(const std::vector<cv::Mat>& maps);
    void compute();
    // Lens 0's housing gains above lens 1's (2H × W, three floats); empty for other lens types.
    void getColorAdjustMap(cv::Mat& out) const;

    void setSize(int width, int height) {
        panoWidth = width;
        panoHeight = height;
    }
    // Measures a CV_8UC3 frame in the seam strips: lens 0 is brought to lens 1's mean colour.
    void computeStripGains(const cv::Mat& frame);
    void getGainMaps(std::vector<cv::Mat>& out) const;
    void getGainMap(cv::Mat& out) const;
    // v ← v · gain[c] + (1 − v) per pixel and channel of a CV_32FC3 weight map.
    static void applyGain(cv::Mat& map, const float gain[3]);

    // The curves, t being the angle from a lens's axis in units of 90°.
    static float housingGain(float t);
    static float lensWeight(float t);

protected:
    void buildAxisAngles();
    void buildLensWeights();
    void buildHousingGains();
    void buildSeamStrips();

    std::vector<cv::Mat> lensWeights;
    std::vector<cv::Mat> housingGains;
    std::vector<cv::Mat> lensMaps;
    std::vector<cv::Mat> stripMaps;
    LensOffset lensOffset;
    int lensType = 0;
    cv::Mat sphereMap;
    cv::Mat axisAngles;
    int panoWidth = 0, panoHeight = 0;
    int stripWidth = 0, stripHeight = 0;
    float measuredGain0[3] = {0, 0, 0};
    float measuredGain1[3] = {0, 0, 0};
};

}  // namespace vel
