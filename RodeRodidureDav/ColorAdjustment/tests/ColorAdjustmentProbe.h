// Test access to the colour adjustment's members.
#pragma once

#include "color_adjustment/ColorAdjustment.h"

namespace vel_testing {

// Opens inherited members of ColorAdjustment to the tests through using declarations, so they can
// set the panorama size and read maps, masks and weights directly. DirectionMap uses the same
// access to have the class build its own direction map, which keeps test input in step with the
// convention the class expects.
struct ColorAdjustmentProbe : vel::ColorAdjustment {
    using ColorAdjustment::circleRadius;
    using ColorAdjustment::compensationMode;
    using ColorAdjustment::fisheyeMap0;
    using ColorAdjustment::fisheyeMap1;
    using ColorAdjustment::gainMaps;
    using ColorAdjustment::gainMapStack;
    using ColorAdjustment::imageHeight;
    using ColorAdjustment::imageHeights;
    using ColorAdjustment::imageWidth;
    using ColorAdjustment::imageWidths;
    using ColorAdjustment::lensCount;
    using ColorAdjustment::overlapMask;
    using ColorAdjustment::panoHeight;
    using ColorAdjustment::panoWidth;
    using ColorAdjustment::radialWeighting;
    using ColorAdjustment::radialWeights;
    using ColorAdjustment::rampRatio;
    using ColorAdjustment::rotatedAlphas;
    using ColorAdjustment::rotatedLensMaps;
    using ColorAdjustment::rotatedMasks;
    using ColorAdjustment::rotateMapMinus90;
    using ColorAdjustment::rotateMapPlus90;
    using ColorAdjustment::stripEndAngle;
    using ColorAdjustment::stripLength;
    using ColorAdjustment::stripMap0;
    using ColorAdjustment::stripMap1;
    using ColorAdjustment::stripStartAngle;
    using ColorAdjustment::stripWidth;
    using ColorAdjustment::toneLut0;
    using ColorAdjustment::toneLut1;
    using ColorAdjustment::vignetteWeights;
};

// A direction map of the adjustment's own panorama convention.
inline cv::Mat DirectionMap(int width, int height) {
    ColorAdjustmentProbe p;
    // The size has to be set before the build, because the map is passed in empty and a fresh
    // object would otherwise supply its default of 1024 x 512.
    p.panoWidth = width;
    p.panoHeight = height;
    cv::Mat map;
    p.buildSphereMap(map, 4);
    return map;
}

}  // namespace vel_testing
