/*
 * Supplies the default answers and the set-up checks that template blenders share. An operation a
 * subclass does not override logs one line and leaves its output untouched. The checks log the
 * first problem and return false, so a caller can give up before changing its state.
 */
#include "BlenderBase/TemplateBlenderBase.h"

#include "BlenderBase/UnsupportedOperation.h"

#include "llog/llog.h"

namespace vel {

// The 0 becomes the result of the default blendImage, so a caller cannot tell an unsupported blend
// from the return value.
int reportUnsupported(const char* message) {
    LLOG(INFO) << message;
    return 0;
}

void reportUnsupportedFunction(const char* qualifiedName) { LLOG(INFO) << "not supported function:" << qualifiedName; }

int TemplateBlenderBase::setOffset(const std::string& text) { return readLensGeometry(text); }

// Lists longer than n pass. The size tests come first, so the loop below can index every k below
// n.
bool TemplateBlenderBase::lensGeometryComplete(size_t n) const {
    if (lensTypes.size() < n || circleRadius.size() < n || circleCentreX.size() < n || circleCentreY.size() < n ||
        lensRotationX.size() < n || lensRotationY.size() < n || lensRotationZ.size() < n || imageWidths.size() < n ||
        imageHeights.size() < n || panoWidth < 1 || panoHeight < 2) {
        LLOG(ERROR) << "setup: incomplete offset or panorama size " << panoWidth << " x " << panoHeight
                    << ", nothing built";
        return false;
    }
    for (size_t k = 0; k < n; ++k) {
        if (imageWidths[k] <= 0 || imageHeights[k] <= 0) {
            LLOG(ERROR) << "setup: lens " << k << " has no image size, nothing built";
            return false;
        }
    }
    return true;
}

// Surplus images are ignored, but one missing, empty or differently typed image refuses the whole
// set.
bool TemplateBlenderBase::acceptsAlphaTypes(bool ready, const std::vector<int>& types, const char* noun) const {
    if (!ready || types.size() < static_cast<size_t>(lensCount)) {
        LLOG(ERROR) << "setAlpha: " << types.size() << " " << noun << "s for " << lensCount
                    << " lenses, alphas left as they were";
        return false;
    }
    for (int k = 0; k < lensCount; ++k) {
        if (types[static_cast<size_t>(k)] != CV_32FC1) {
            LLOG(ERROR) << "setAlpha: " << noun << " " << k << " is not one-channel float, alphas left as they were";
            return false;
        }
    }
    return true;
}

int TemplateBlenderBase::setColorAdjustment(bool on) {
    const unsigned code = static_cast<unsigned>(blendType);
    // Unsigned subtraction tests a range with one comparison: 14 − 13 = 1 passes, while 4 − 13
    // wraps to a huge number and fails. The type is read at this moment, so setBlendType has to
    // come before this call.
    colorAdjustment = (code <= 3u || code - 13u <= 3u) ? on : false;
    return blendType;
}

void TemplateBlenderBase::setAlpha(cv::InputArray) { reportUnsupported("not supported blend type"); }

void TemplateBlenderBase::setFisheye2SphereMap(cv::InputArray) { reportUnsupported("not supported function"); }

int TemplateBlenderBase::blendImage(cv::InputArray, cv::OutputArray) {
    return reportUnsupported("not supported blend type");
}

void TemplateBlenderBase::getLeftAlpha(cv::OutputArray) {
    reportUnsupportedFunction("vel::TemplateBlenderBase::getLeftAlpha");
}

void TemplateBlenderBase::getRightAlpha(cv::OutputArray) {
    reportUnsupportedFunction("vel::TemplateBlenderBase::getRightAlpha");
}

void TemplateBlenderBase::getLeftMap(cv::OutputArray) {
    reportUnsupportedFunction("vel::TemplateBlenderBase::getLeftMap");
}

void TemplateBlenderBase::getRightMap(cv::OutputArray) {
    reportUnsupportedFunction("vel::TemplateBlenderBase::getRightMap");
}

}  // namespace vel
