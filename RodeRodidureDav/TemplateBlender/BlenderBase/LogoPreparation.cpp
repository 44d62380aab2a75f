/*
 * Brings a logo to BGR first, whatever its channel count, and then splits it into the planes of
 * the wanted form. The outputs are assigned only once nothing can be refused any more.
 */
#include "BlenderBase/LogoPreparation.h"

#include <opencv2/imgproc.hpp>

#include "llog/llog.h"

namespace vel {

bool prepareLogo(const cv::Mat& logo, LogoForm form, std::vector<cv::Mat>& planes, std::vector<cv::Mat>& alphas) {
    if (logo.empty()) {
        LLOG(INFO) << "setLogoImage: empty logo ignored, the previous one stays";
        return false;
    }
    cv::Mat bgr, alpha;
    switch (logo.channels()) {
        case 4: {
            std::vector<cv::Mat> split;
            cv::split(logo, split);
            // The YUV forms leave alpha empty here, so they get the opaque one below.
            if (form == LogoForm::kBgr) alpha = split[3];
            split.pop_back();
            cv::merge(split, bgr);
            break;
        }
        case 1: cv::cvtColor(logo, bgr, cv::COLOR_GRAY2BGR); break;
        // No pixels are copied: in the BGR form the plane shares the caller's image.
        case 3: bgr = logo; break;
        default: LLOG(INFO) << "setLogoImage channels = " << logo.channels() << ", not supported!"; return false;
    }
    if (alpha.empty()) alpha = cv::Mat(logo.rows, logo.cols, CV_8UC1, cv::Scalar::all(255));
    if (form == LogoForm::kBgr) {
        planes = {bgr};
        alphas = {alpha};
        return true;
    }
    cv::Mat yuv;
    cv::cvtColor(bgr, yuv, cv::COLOR_BGR2YUV);
    std::vector<cv::Mat> yuvPlanes;
    cv::split(yuv, yuvPlanes);
    if (form == LogoForm::kNv12) {
        cv::Mat uv;
        cv::merge(std::vector<cv::Mat>{yuvPlanes[1], yuvPlanes[2]}, uv);
        planes = {yuvPlanes[0], uv};
        alphas = {alpha, alpha};
    } else {
        planes = yuvPlanes;
        // The entries are headers on one buffer, so writing to one alpha changes them all.
        alphas = {alpha, alpha, alpha};
    }
    return true;
}

}  // namespace vel
