#pragma once

#include "SeamlessBlender/BlenderBase/OpenclSeamlessBlenderImpl.h"

namespace vel {

// The OpenCL seamless blender for YUV420P frames given as lists of device planes; the seam is matched
// on the first plane (the luma), and every plane is blended by the YUV420P template blender.
class OpenclSeamlessBlenderYUV420P : public OpenclSeamlessBlenderImpl {
public:
    OpenclSeamlessBlenderYUV420P() = default;
    ~OpenclSeamlessBlenderYUV420P() override = default;

    void createTemplateBlender() override;
    void setLogoImage(cv::InputArray logo) override { OpenclSeamlessBlenderImpl::setLogoImage(logo); }
};

}  // namespace vel
