#pragma once

#include "SeamlessBlender/BlenderBase/OpenclSeamlessBlenderImpl.h"

namespace vel {

// The OpenCL seamless blender for NV12 frames given as lists of device planes; the seam is matched
// on the first plane (the luma), and every plane is blended by the NV12 template blender.
class OpenclSeamlessBlenderNV12 : public OpenclSeamlessBlenderImpl {
public:
    OpenclSeamlessBlenderNV12() = default;
    ~OpenclSeamlessBlenderNV12() override = default;

    void createTemplateBlender() override;
    void setLogoImage(cv::InputArray logo) override { OpenclSeamlessBlenderImpl::setLogoImage(logo); }
};

}  // namespace vel
