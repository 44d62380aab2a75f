#pragma once

#include "TemplateBlender/BlenderBase/OpenclTemplateBlenderImpl.h"

namespace vel {

// The OpenCL template blender with its logo kept in the planes of YUV420P frames.
class OpenclTemplateBlenderYUV420P : public OpenclTemplateBlenderImpl {
public:
    OpenclTemplateBlenderYUV420P() = default;
    ~OpenclTemplateBlenderYUV420P() override = default;

    // An 8-bit grey, BGR or BGRA logo (host or device image); any other leaves the stored logo,
    // without a log line.
    void setLogoImage(cv::InputArray logo) override;
};

}  // namespace vel
