#include "BlenderBase/BlenderLensGeometry.h"

#include "calibration/LensModel.h"

namespace vel {

int BlenderLensGeometry::readLensGeometry(const std::string& text) {
    lensOffset.setOffset(text);
    lensOffset.getLensTypes(lensTypes);
    lensOffset.getOffsetCode(offsetCode);
    lensOffset.getLensRotations(lensRotationX, lensRotationY, lensRotationZ);
    lensOffset.getScaledLensCircles(circleCentreX, circleCentreY, circleRadius);
    // Pixels are addressed by index here: the offset's centre x + 0.5 is pixel x's centre.
    for (float& c : circleCentreX) c -= 0.5f;
    for (float& c : circleCentreY) c -= 0.5f;
    lensOffset.getImageSizes(imageWidths, imageHeights);
    lensFovs.clear();
    for (const int type : lensTypes) lensFovs.push_back(static_cast<float>(getLensFov(type)));
    return lensOffset.getLensCount(lensCount);
}

}  // namespace vel
