/*
 * Matches the seam on colour frames by converting them to grey on the device and passing them to
 * the base class's matchImage. setImage and setFrame share one path and differ only in whether the
 * optical flow uses its history.
 */
#include "SeamlessBlender/BlenderBGR/OpenclSeamlessBlenderBGR.h"

#include <iostream>

#include <opencv2/imgproc.hpp>

#include "TemplateBlender/BlenderBGR/OpenclTemplateBlenderBGR.h"
#include "llog/llog.h"

namespace vel {

void OpenclSeamlessBlenderBGR::createTemplateBlender() {
    templateBlender = std::make_shared<OpenclTemplateBlenderBGR>();
}

// Both checks return -1 before any matching. Beyond them the elapsed time is printed even when a
// kernel failed, and it includes the grey conversion.
int OpenclSeamlessBlenderBGR::matchGrey(cv::InputArray src, bool history, const char* name) {
    const int64 start = cv::getTickCount();
    if (!initialised(name)) return -1;
    const cv::UMat frame = firstImage(src);
    if (frame.empty() || frame.depth() != CV_8U || (frame.channels() != 3 && frame.channels() != 4)) {
        LLOG(ERROR) << name << ": needs one 8-bit BGR or BGRA frame, nothing matched";
        return -1;
    }
    cv::UMat grey;
    cv::cvtColor(frame, grey, frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    // Passes the member map itself, so the match updates the blender's own fisheyeMap.
    const int result = matchImage(grey, fisheyeMap, history);
    std::cout << name << " time:" << static_cast<double>(cv::getTickCount() - start) / cv::getTickFrequency()
              << std::endl;
    return result;
}

int OpenclSeamlessBlenderBGR::setImage(cv::InputArray src) {
    return matchGrey(src, false, "vel::OpenclSeamlessBlenderBGR::setImage");
}

int OpenclSeamlessBlenderBGR::setFrame(cv::InputArray src) {
    return matchGrey(src, true, "vel::OpenclSeamlessBlenderBGR::setFrame");
}

}  // namespace vel
