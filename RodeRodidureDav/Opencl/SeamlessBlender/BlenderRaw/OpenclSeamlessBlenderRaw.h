#pragma once

#include "SeamlessBlender/BlenderBase/OpenclSeamlessBlenderImpl.h"

namespace vel {

// The OpenCL seamless blender for 16-bit colour-filter mosaics whose two lens images lie one above
// the other. The mosaic is split on the device into a green and two half-size colour planes (lens
// 0 left, lens 1 right), the seam is matched on the green plane scaled to 8 bits, each plane is
// blended, and the blended planes are merged into a mosaic of the same pattern (bayerPattern).
class OpenclSeamlessBlenderRaw : public OpenclSeamlessBlenderImpl {
public:
    OpenclSeamlessBlenderRaw() = default;
    ~OpenclSeamlessBlenderRaw() override = default;

    void createTemplateBlender() override;
    // 0, −1 (ERROR line) for what the raw template blender refuses (a mosaic that is not 16-bit,
    // smaller than 4 x 4 or of odd width), or the failing kernel's code.
    int setImage(cv::InputArray src) override;
    // The output: a 16-bit device image of even sides. Returns the first failing result of the
    // split, match, plane blends and merge.
    int blendImage(cv::InputArray src, cv::OutputArray dst) override;

protected:
    cv::UMat greenPlane;
    cv::UMat secondColourPlane;
    cv::UMat firstColourPlane;
    cv::UMat greenPlane8;
};

}  // namespace vel
