#include "BlenderBase/TemplateBlenderBase.h"

#include "calibration/LensModel.h"
#include "llog/llog.h"

namespace vel {

int TemplateBlenderBase::setOffset(const std::string& text) {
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

int TemplateBlenderBase::setColorAdjustment(bool on) {
    const unsigned code = static_cast<unsigned>(blendType);
    colorAdjustment = (code <= 3u || code - 13u <= 3u) ? on : false;
    return blendType;
}

void TemplateBlenderBase::setAlpha(cv::InputArray) { LLOG(INFO) << "not supported blend type"; }

void TemplateBlenderBase::setFisheye2SphereMap(cv::InputArray) { LLOG(INFO) << "not supported function"; }

int TemplateBlenderBase::blendImage(cv::InputArray, cv::OutputArray) {
    LLOG(INFO) << "not supported blend type";
    return 0;
}

void TemplateBlenderBase::getLeftAlpha(cv::OutputArray) {
    LLOG(INFO) << "not supported function:" << "vel::TemplateBlenderBase::getLeftAlpha";
}

void TemplateBlenderBase::getRightAlpha(cv::OutputArray) {
    LLOG(INFO) << "not supported function:" << "vel::TemplateBlenderBase::getRightAlpha";
}

void TemplateBlenderBase::getLeftMap(cv::OutputArray) {
    LLOG(INFO) << "not supported function:" << "vel::TemplateBlenderBase::getLeftMap";
}

void TemplateBlenderBase::getRightMap(cv::OutputArray) {
    LLOG(INFO) << "not supported function:" << "vel::TemplateBlenderBase::getRightMap";
}

}  // namespace vel
