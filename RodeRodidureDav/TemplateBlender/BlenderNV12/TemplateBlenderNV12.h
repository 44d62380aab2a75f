#pragma once

#include "BlenderBase/TemplateBlenderImpl.h"

namespace vel {

// The CPU template blender with its logo kept in the planes of NV12 frames.
class TemplateBlenderNV12 : public TemplateBlenderImpl {
public:
    TemplateBlenderNV12() = default;
    ~TemplateBlenderNV12() override = default;

    // An 8-bit grey, BGR or BGRA logo; any other leaves the stored logo as it was.
    void setLogoImage(cv::InputArray logo) override;
};

}  // namespace vel
