#pragma once

#include "BlenderBase/SeamlessBlenderImpl.h"

namespace vel {

// The CPU seamless blender for 16-bit colour-filter mosaics of 12-bit samples, one lens in the
// upper and the other in the lower half of the rows. A still is split into a full-size green and
// two half-size colour planes, each laid out with the lenses side by side; the seam is matched
// on the green plane scaled to 8 bits, each plane is blended, and the planes are merged back into
// a mosaic of the same pattern (setBayerPattern). Frames go to the raw template blender as they
// are and cannot be matched.
class SeamlessBlenderRaw : public SeamlessBlenderImpl {
public:
    SeamlessBlenderRaw() = default;
    ~SeamlessBlenderRaw() override = default;

    void createTemplateBlender() override;
    // 0, or −1 (ERROR line) for a mosaic that is not one 16-bit channel of at least 4 x 4.
    int setImage(cv::InputArray src) override;
    // The output is caller-allocated: one 16-bit channel, even non-zero sides. Returns the
    // template blender's status word, or −1 (output untouched) for a refused mosaic or output.
    int blendImage(cv::InputArray src, cv::OutputArray dst) override;

protected:
    cv::Mat greenPlane;
    cv::Mat secondColourPlane;
    cv::Mat firstColourPlane;
    cv::Mat greenPlane8;
};

// The two lens images of a plane, one above the other, side by side (the upper on the left); an
// odd last row is dropped.
cv::Mat stackedToSideBySide(const cv::Mat& plane);

}  // namespace vel
