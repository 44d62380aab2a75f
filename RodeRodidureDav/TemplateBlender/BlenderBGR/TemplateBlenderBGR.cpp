/*
 * Keeps a logo as one BGR plane with its alpha, and leaves the stored logo alone when prepareLogo
 * refuses the new one.
 */
#include "BlenderBGR/TemplateBlenderBGR.h"

#include "BlenderBase/LogoPreparation.h"

namespace vel {

void TemplateBlenderBGR::setLogoImage(cv::InputArray logo) {
    std::vector<cv::Mat> planes, masks;
    if (prepareLogo(logo.getMat(), LogoForm::kBgr, planes, masks)) storeLogoImages(planes, masks);
}

}  // namespace vel
