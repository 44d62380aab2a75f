// Sharpening with the four direct neighbours.
#pragma once

#include "Filters/NeighbourFilter.h"

namespace kelrender {

// Sharpening: each pixel minus its four neighbours, weighted by the sharpness.
class SharpenFilter : public NeighbourFilter {
public:
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    void SetSharpness(float sharpness) { SetStrength(sharpness); }
    float GetSharpness() const { return Strength(); }
    Oryol::ShaderSetup GetShaderSetup() override;
};

}  // namespace kelrender
