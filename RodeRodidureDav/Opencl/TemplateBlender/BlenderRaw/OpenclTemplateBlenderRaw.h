#pragma once

#include "TemplateBlender/BlenderBase/OpenclTemplateBlenderImpl.h"

namespace vel {

// The OpenCL template blender for colour-filter mosaics: the frame is split into a green and two
// colour planes on the device, each plane is blended, and the planes are merged back into a
// mosaic of the same pattern (cfaPattern). Raw frames carry no logo.
class OpenclTemplateBlenderRaw : public OpenclTemplateBlenderImpl {
public:
    OpenclTemplateBlenderRaw() = default;
    ~OpenclTemplateBlenderRaw() override = default;

    // src: the 16-bit mosaic (host or device image, even width, at least 4 x 4), one lens in the
    // upper half; dst: a 16-bit device image of even sides. Returns 0, −1 before setup or for
    // arrays it cannot take, −5 for a refused mosaic, or the first failing kernel's code (planes
    // a failed kernel left unset are neither blended nor merged).
    int blendImage(cv::InputArray src, cv::OutputArray dst) override;
};

}  // namespace vel
