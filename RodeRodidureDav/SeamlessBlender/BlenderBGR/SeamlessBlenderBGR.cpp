/*
 * Turns a BGR or BGRA frame into a grey picture and hands it, with fisheyeMap, to matchImage. The
 * two public setters share one path through matchGrey and differ in the history flag, false for
 * setImage and true for setFrame, and in the name used for messages. Without a successful
 * initialised check they return -1.
 */
#include "BlenderBGR/SeamlessBlenderBGR.h"

#include <iostream>

#include <opencv2/imgproc.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "llog/llog.h"

namespace vel {

void SeamlessBlenderBGR::createTemplateBlender() { templateBlender = std::make_shared<TemplateBlenderBGR>(); }

int SeamlessBlenderBGR::matchGrey(cv::InputArray src, bool history, const char* name) {
    const int64 start = cv::getTickCount();
    if (!initialised(name)) return -1;
    // A UMat, a vector or any other non-Mat input becomes an empty frame here, which the next
    // check refuses.
    const cv::Mat frame = src.isMat() ? src.getMat() : cv::Mat();
    if (frame.empty() || frame.depth() != CV_8U || (frame.channels() != 3 && frame.channels() != 4)) {
        LLOG(ERROR) << name << ": needs one 8-bit BGR or BGRA frame, nothing matched";
        return -1;
    }
    cv::Mat grey;
    cv::cvtColor(frame, grey, frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    const int result = matchImage(grey, fisheyeMap, history);
    std::cout << name << " time:" << static_cast<double>(cv::getTickCount() - start) / cv::getTickFrequency()
              << std::endl;
    return result;
}

int SeamlessBlenderBGR::setImage(cv::InputArray src) {
    return matchGrey(src, false, "vel::SeamlessBlenderBGR::setImage");
}

int SeamlessBlenderBGR::setFrame(cv::InputArray src) {
    return matchGrey(src, true, "vel::SeamlessBlenderBGR::setFrame");
}

}  // namespace vel
