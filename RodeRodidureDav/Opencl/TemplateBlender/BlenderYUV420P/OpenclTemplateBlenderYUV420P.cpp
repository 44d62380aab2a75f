/*
 * Turns a logo into YUV420P colour and alpha planes and stores them only when that preparation
 * succeeds.
 */
#include "TemplateBlender/BlenderYUV420P/OpenclTemplateBlenderYUV420P.h"

#include "TemplateBlender/BlenderBase/OpenclLogoPreparation.h"

namespace vel {

void OpenclTemplateBlenderYUV420P::setLogoImage(cv::InputArray logo) {
    std::vector<cv::UMat> planes, alphas;
    if (prepareOpenclLogo(logo, LogoForm::kYuv420p, true, planes, alphas)) storeLogoImages(planes, alphas);
}

}  // namespace vel
