#pragma once

#include "BlenderBase/SeamlessBlenderImpl.h"

namespace vel {

// The CPU seamless blender for YUV420P frames, given as the list of their planes, luma first; the
// luma plane is what the seam is matched on.
class SeamlessBlenderYUV420P : public SeamlessBlenderImpl {
public:
    SeamlessBlenderYUV420P() = default;
    ~SeamlessBlenderYUV420P() override = default;

    void createTemplateBlender() override;
    void setLogoImage(cv::InputArray logo) override { SeamlessBlenderImpl::setLogoImage(logo); }
};

}  // namespace vel
