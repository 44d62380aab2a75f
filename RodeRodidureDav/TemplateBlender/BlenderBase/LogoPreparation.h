#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace vel {

// The pixel form a blender keeps its logo in, one entry per plane of its frames.
enum class LogoForm {
    kBgr,      // one 3-channel BGR plane; a 4-channel logo's fourth plane is its alpha
    kNv12,     // Y, then U and V interleaved (U first); alpha all 255
    kYuv420p,  // Y, U, V; alpha all 255
};

// Turns an 8-bit grey, BGR or BGRA logo into the planes and alphas of `form`, each at the logo's
// full size (nothing is subsampled), every plane sharing one alpha. Returns false, after one INFO
// line, for a logo it cannot take (empty, or not 1, 3 or 4 channels); the outputs then stay.
bool prepareLogo(const cv::Mat& logo, LogoForm form, std::vector<cv::Mat>& planes, std::vector<cv::Mat>& alphas);

}  // namespace vel
