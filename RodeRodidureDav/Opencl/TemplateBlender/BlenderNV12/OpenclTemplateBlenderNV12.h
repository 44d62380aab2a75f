#pragma once

#include "TemplateBlender/BlenderBase/OpenclTemplateBlenderImpl.h"

namespace vel {

// The OpenCL template blender with its logo kept in the planes of NV12 frames.
class OpenclTemplateBlenderNV12 : public OpenclTemplateBlenderImpl {
public:
    OpenclTemplateBlenderNV12() = default;
    ~OpenclTemplateBlenderNV12() override = default;

    // An 8-bit grey, BGR or BGRA logo (host or device image); any other leaves the stored logo.
    void setLogoImage(cv::InputArray logo) override;
};

}  // namespace vel
