#pragma once

#include "BlenderBase/SeamlessBlenderImpl.h"

namespace vel {

// The CPU seamless blender for 8-bit BGR (or BGRA) frames holding both lenses side by side; the
// seam is matched on the frame's grey picture. Each match prints its time to standard output.
class SeamlessBlenderBGR : public SeamlessBlenderImpl {
public:
    SeamlessBlenderBGR() = default;
    ~SeamlessBlenderBGR() override = default;

    void createTemplateBlender() override;
    void setLogoImage(cv::InputArray logo) override { SeamlessBlenderImpl::setLogoImage(logo); }
    // 0, or −1 (ERROR line, nothing matched) for a frame that is not 8-bit with 3 or 4 channels.
    int setImage(cv::InputArray src) override;
    int setFrame(cv::InputArray src) override;

private:
    int matchGrey(cv::InputArray src, bool history, const char* name);
};

}  // namespace vel
