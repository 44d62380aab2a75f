// Test access to a blender's matrices and settings, and small offsets to set blenders up with.
#pragma once

#include <string>

#include "BlenderBase/TemplateBlenderImpl.h"

namespace vel_testing {

// Two lenses side by side in a width x height frame, circles of 0.49 of the height, no turns.
inline std::string TwoLensOffset(int width, int height, int lensType, int offsetCode = 0) {
    const double r = 0.49 * height, cy = 0.5 * height;
    const std::string circle0 = std::to_string(r) + "_" + std::to_string(0.25 * width) + "_" + std::to_string(cy);
    const std::string circle1 = std::to_string(r) + "_" + std::to_string(0.75 * width) + "_" + std::to_string(cy);
    return "2_" + circle0 + "_0_0_0_" + circle1 + "_0_0_0_" + std::to_string(width) + "_" + std::to_string(height) +
           "_" + std::to_string(offsetCode * 256 + lensType);
}

template <class Blender>
struct TemplateBlenderProbe : Blender {
    using Blender::alphas;
    using Blender::blendMode;
    using Blender::blendType;
    using Blender::blendWidth;
    using Blender::cfaPattern;
    using Blender::colorAdjuster;
    using Blender::colorAdjustment;
    using Blender::colorGainMap;
    using Blender::directionMap;
    using Blender::fisheyeMap;
    using Blender::leftAlpha;
    using Blender::lensCount;
    using Blender::lensFovs;
    using Blender::lensMask;
    using Blender::lensTypes;
    using Blender::logoAlphas;
    using Blender::logoPlanes;
    using Blender::minBlendWidth;
    using Blender::panoHeight;
    using Blender::panoWidth;
    using Blender::rightAlpha;
    using Blender::seamFinder;
    using Blender::stereoWeight;
};

}  // namespace vel_testing
