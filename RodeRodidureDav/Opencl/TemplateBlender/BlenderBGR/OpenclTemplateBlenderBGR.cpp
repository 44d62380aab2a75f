/*
 * Prepares a logo in BGR form and swaps it in as a whole, once the preparation has succeeded.
 */
#include "TemplateBlender/BlenderBGR/OpenclTemplateBlenderBGR.h"

#include "TemplateBlender/BlenderBase/OpenclLogoPreparation.h"

namespace vel {

void OpenclTemplateBlenderBGR::setLogoImage(cv::InputArray logo) {
    std::vector<cv::UMat> planes, alphas;
    if (prepareOpenclLogo(logo, LogoForm::kBgr, false, planes, alphas)) storeLogoImages(planes, alphas);
}

}  // namespace vel
