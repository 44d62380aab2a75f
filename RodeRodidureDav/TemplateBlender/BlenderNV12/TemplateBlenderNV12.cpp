/*
 * Hands the logo to prepareLogo in NV12 form and stores the planes and masks when that succeeds.
 */
#include "BlenderNV12/TemplateBlenderNV12.h"

#include "BlenderBase/LogoPreparation.h"

namespace vel {

void TemplateBlenderNV12::setLogoImage(cv::InputArray logo) {
    std::vector<cv::Mat> planes, masks;
    if (prepareLogo(logo.getMat(), LogoForm::kNv12, planes, masks)) storeLogoImages(planes, masks);
}

}  // namespace vel
