#pragma once

#include <string>
#include <vector>

#include "calibration/LensOffset.h"

namespace vel {

// The per-lens geometry that the template and seamless blender interfaces read from the offset
// text, one entry a lens in every list.
class BlenderLensGeometry {
protected:
    // Parses the text and refills every list; returns the lens-count getter's result.
    int readLensGeometry(const std::string& offsetText);

    LensOffset lensOffset;
    std::vector<int> lensTypes;
    int offsetCode = 0;
    std::vector<float> lensFovs;
    std::vector<float> circleCentreX, circleCentreY, circleRadius;
    std::vector<float> lensRotationX, lensRotationY, lensRotationZ;
    std::vector<int> imageWidths, imageHeights;
    int lensCount = 0;
};

}  // namespace vel
