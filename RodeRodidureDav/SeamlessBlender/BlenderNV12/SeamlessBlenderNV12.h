#pragma once

#include "BlenderBase/SeamlessBlenderImpl.h"

namespace vel {

// The CPU seamless blender for NV12 frames, given as the list of their planes, luma first; the
// luma plane is what the seam is matched on.
class SeamlessBlenderNV12 : public SeamlessBlenderImpl {
public:
    SeamlessBlenderNV12() = default;
    ~SeamlessBlenderNV12() override = default;

    void createTemplateBlender() override;
    void setLogoImage(cv::InputArray logo) override { SeamlessBlenderImpl::setLogoImage(logo); }
};

}  // namespace vel
