/*
 * Supplies the defaults of the blender interface: settings are stored, and operations left to
 * concrete blenders report themselves as unsupported. The strip size flows one way, from the blend
 * width to the full size and from there through the scale mode to the working size.
 */
#include "BlenderBase/SeamlessBlenderBase.h"

#include <algorithm>

#include "BlenderBase/UnsupportedOperation.h"

namespace vel {

void SeamlessBlenderBase::setOffset(const std::string& text) {
    // A caller may pass offsetText itself to have it parsed again; the copy is then skipped.
    if (&text != &offsetText) offsetText = text;
    readLensGeometry(offsetText);
}

// Works from the full size, so repeated calls do not shrink the strip further. Adding 0.5 rounds
// to nearest: 180 by 3240 becomes 60 by 1080 in mode 0 and 90 by 1620 in mode 1.
void SeamlessBlenderBase::setScaleMode(int mode) {
    scaleMode = mode;
    if (mode == 0) {
        stripWidth = static_cast<int>(static_cast<float>(baseStripWidth) / 3.0f + 0.5f);
        stripLength = static_cast<int>(static_cast<float>(baseStripLength) / 3.0f + 0.5f);
    } else if (mode == 1) {
        stripWidth = static_cast<int>(static_cast<float>(baseStripWidth) * 0.5f + 0.5f);
        stripLength = static_cast<int>(static_cast<float>(baseStripLength) * 0.5f + 0.5f);
    } else {
        stripWidth = baseStripWidth;
        stripLength = baseStripLength;
    }
}

void SeamlessBlenderBase::setBlendWidth(float degrees) {
    blendWidth = degrees;
    const float columns = (degrees + 4.0f) * 3.0f * 3.0f;
    // The fraction is cut off: 16 degrees give 180 columns, 16.3 give 182.
    baseStripWidth = static_cast<int>(columns);
    stripWidth = baseStripWidth;
    // Without this the working width would stay at full size in modes 0 and 1.
    setScaleMode(scaleMode);
}

float SeamlessBlenderBase::setBlendWidthRatio(float ratio) {
    blendWidthRatio = std::clamp(ratio, 0.0f, 1.0f);
    return blendWidthRatio;
}

int SeamlessBlenderBase::setColorAdjustEnabled(bool on) {
    // Tests the type set so far, so setBlenderType has to come first; under the default type 4,
    // true is stored as false.
    colorAdjustEnabled = (blenderType == 0 || blenderType == 13) ? on : false;
    return blenderType;
}

void SeamlessBlenderBase::setFisheye2SphereMap(cv::InputArray) { reportUnsupported("not supported function"); }

int SeamlessBlenderBase::blendImageWithNotSetImage(cv::InputArray, cv::OutputArray) {
    return reportUnsupported("not supported blendImage type");
}

int SeamlessBlenderBase::blendImage(cv::InputArray, cv::OutputArray) {
    return reportUnsupported("not supported blendImage type");
}

int SeamlessBlenderBase::blendFrame(cv::InputArray, cv::OutputArray) {
    return reportUnsupported("not supported blendFrame type");
}

int SeamlessBlenderBase::setImage(cv::InputArray) { return reportUnsupported("not supported blendImage type"); }

int SeamlessBlenderBase::setFrame(cv::InputArray) { return reportUnsupported("not supported blendFrame type"); }

void SeamlessBlenderBase::getLeftAlpha(cv::OutputArray) {
    reportUnsupportedFunction("vel::SeamlessBlenderBase::getLeftAlpha");
}

void SeamlessBlenderBase::getRightAlpha(cv::OutputArray) {
    reportUnsupportedFunction("vel::SeamlessBlenderBase::getRightAlpha");
}

void SeamlessBlenderBase::getLeftMap(cv::OutputArray) {
    reportUnsupportedFunction("vel::SeamlessBlenderBase::getLeftMap");
}

void SeamlessBlenderBase::getRightMap(cv::OutputArray) {
    reportUnsupportedFunction("vel::SeamlessBlenderBase::getRightMap");
}

}  // namespace vel
