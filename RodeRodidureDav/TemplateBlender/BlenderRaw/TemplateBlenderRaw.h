#pragma once

#include "BlenderBase/TemplateBlenderImpl.h"

namespace vel {

// The CPU template blender for colour-filter mosaics of 12-bit samples, one lens in the upper and
// the other in the lower half. The mosaic is split (with bright-pixel repair) into a full-size
// green plane and two half-size colour planes, each is blended, and the result is merged back
// into a mosaic of the same pattern (setCfaPattern). Raw frames carry no logo.
class TemplateBlenderRaw : public TemplateBlenderImpl {
public:
    TemplateBlenderRaw();
    ~TemplateBlenderRaw() override = default;

    // The output is caller-allocated: one 16-bit channel, even non-zero sides. Returns the status
    // word, or −1 (output untouched) for a refused mosaic or output.
    int blendImage(cv::InputArray src, cv::OutputArray dst) override;
};

}  // namespace vel
