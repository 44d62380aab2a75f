/*
 * Hands the logo to prepareLogo in YUV420P form and stores the planes and masks when that
 * succeeds.
 */
#include "BlenderYUV420P/TemplateBlenderYUV420P.h"

#include "BlenderBase/LogoPreparation.h"

namespace vel {

void TemplateBlenderYUV420P::setLogoImage(cv::InputArray logo) {
    std::vector<cv::Mat> planes, masks;
    if (prepareLogo(logo.getMat(), LogoForm::kYuv420p, planes, masks)) storeLogoImages(planes, masks);
}

}  // namespace vel
