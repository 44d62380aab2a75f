// The edge looks, Sobel edges and a pencil sketch, drawn from a grey first pass.
#pragma once

#include "Filters/LookFilter.h"
#include "Filters/NeighbourFilter.h"

namespace kelrender {

// The edge looks: the input is first drawn grey into the first target, then its Sobel gradient
// into the last one (the default pass when that entry is empty).
class GreyEdgeFilter : public NeighbourFilter {
public:
    int GetPassCount() const override { return 2; }
    void SetInputTexture(const Oryol::Id& texture) override { grey_.SetInputTexture(texture); }
    void SetInputTextures(const std::vector<Oryol::Id>& textures) override { grey_.SetInputTextures(textures); }
    // Binds the grey filter to this filter's context, then builds quad and pipeline.
    void Setup() override;
    void Render(const glm::vec4& viewport, const std::vector<Oryol::Id>& outputPasses) override;

private:
    GrayScaleFilter grey_;
};

// Bright edges on black.
class SobelEdgeFilter : public GreyEdgeFilter {
public:
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    Oryol::ShaderSetup GetShaderSetup() override;
};

// Dark pencil lines on white.
class SketchFilter : public GreyEdgeFilter {
public:
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    Oryol::ShaderSetup GetShaderSetup() override;
};

}  // namespace kelrender
