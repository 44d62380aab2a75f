#pragma once

#include "SeamlessBlender/BlenderBase/OpenclSeamlessBlenderImpl.h"

namespace vel {

// The OpenCL seamless blender for 8-bit BGR (or BGRA) device frames holding both lenses side by
// side; the seam is matched on the frame's grey picture, converted on the device. Each match
// prints its time to standard output.
class OpenclSeamlessBlenderBGR : public OpenclSeamlessBlenderImpl {
public:
    OpenclSeamlessBlenderBGR() = default;
    ~OpenclSeamlessBlenderBGR() override = default;

    void createTemplateBlender() override;
    void setLogoImage(cv::InputArray logo) override { OpenclSeamlessBlenderImpl::setLogoImage(logo); }
    // 0, −1 (ERROR line, nothing matched) for a frame that is not 8-bit with 3 or 4 channels, or
    // the failing kernel's code.
    int setImage(cv::InputArray src) override;
    int setFrame(cv::InputArray src) override;

private:
    int matchGrey(cv::InputArray src, bool history, const char* name);
};

}  // namespace vel
