#pragma once

#include "BlenderBase/TemplateBlenderImpl.h"

namespace vel {

// The CPU template blender with its logo kept in the planes of YUV420P frames.
class TemplateBlenderYUV420P : public TemplateBlenderImpl {
public:
    TemplateBlenderYUV420P() = default;
    ~TemplateBlenderYUV420P() override = default;

    // An 8-bit grey, BGR or BGRA logo; any other leaves the stored logo as it was.
    void setLogoImage(cv::InputArray logo) override;
};

}  // namespace vel
