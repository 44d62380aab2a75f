/*
 * Replaces the stored logo with prepared NV12 planes and their alphas, and only when the
 * preparation reports success.
 */
#include "TemplateBlender/BlenderNV12/OpenclTemplateBlenderNV12.h"

#include "TemplateBlender/BlenderBase/OpenclLogoPreparation.h"

namespace vel {

void OpenclTemplateBlenderNV12::setLogoImage(cv::InputArray logo) {
    std::vector<cv::UMat> planes, alphas;
    if (prepareOpenclLogo(logo, LogoForm::kNv12, false, planes, alphas)) storeLogoImages(planes, alphas);
}

}  // namespace vel
