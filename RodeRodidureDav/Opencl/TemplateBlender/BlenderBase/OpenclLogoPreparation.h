#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "BlenderBase/LogoPreparation.h"

namespace vel {

// The logo entries of the OpenCL variants, as device images: the host's preparation, except that
// a 4-channel logo's fourth plane is the alpha in every form. `quiet` refuses a channel count
// without the INFO line. Returns false (entries untouched) for a logo it cannot take.
bool prepareOpenclLogo(cv::InputArray logo, LogoForm form, bool quiet, std::vector<cv::UMat>& planes,
                       std::vector<cv::UMat>& alphas);

}  // namespace vel
