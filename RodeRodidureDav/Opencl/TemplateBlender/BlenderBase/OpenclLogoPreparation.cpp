/*
 * Brings a logo to the host, lets prepareLogo split it there, and uploads the planes and alphas
 * once that has succeeded.
 */
#include "TemplateBlender/BlenderBase/OpenclLogoPreparation.h"

#include <opencv2/imgproc.hpp>

namespace vel {

bool prepareOpenclLogo(cv::InputArray logo, LogoForm form, bool quiet, std::vector<cv::UMat>& planes,
                       std::vector<cv::UMat>& alphas) {
    cv::Mat host;
    if (logo.isUMat())
        logo.getUMat().copyTo(host);
    else
        host = logo.getMat();
    const int channels = host.channels();
    if (quiet && !host.empty() && channels != 1 && channels != 3 && channels != 4) return false;
    cv::Mat alpha;
    // The alpha is saved before the conversion drops it, since prepareLogo is handed BGR only.
    if (channels == 4 && host.depth() == CV_8U) {
        cv::extractChannel(host, alpha, 3);
        cv::Mat bgr;
        cv::cvtColor(host, bgr, cv::COLOR_BGRA2BGR);
        host = bgr;
    }
    std::vector<cv::Mat> hostPlanes, hostAlphas;
    if (!prepareLogo(host, form, hostPlanes, hostAlphas)) return false;
    planes.assign(hostPlanes.size(), cv::UMat());
    alphas.assign(hostAlphas.size(), cv::UMat());
    for (size_t i = 0; i < hostPlanes.size(); ++i) hostPlanes[i].copyTo(planes[i]);
    // A saved alpha replaces each prepared one, at the logo's full size.
    for (size_t i = 0; i < hostAlphas.size(); ++i) (alpha.empty() ? hostAlphas[i] : alpha).copyTo(alphas[i]);
    return true;
}

}  // namespace vel
