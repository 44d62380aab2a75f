#pragma once

#include "TemplateBlender/BlenderBase/OpenclTemplateBlenderImpl.h"

namespace vel {

// The OpenCL template blender with its logo kept in the planes of BGR frames.
class OpenclTemplateBlenderBGR : public OpenclTemplateBlenderImpl {
public:
    OpenclTemplateBlenderBGR() = default;
    ~OpenclTemplateBlenderBGR() override = default;

    // An 8-bit grey, BGR or BGRA logo (host or device image); any other leaves the stored logo.
    void setLogoImage(cv::InputArray logo) override;
};

}  // namespace vel
