// Filters whose program reads the neighbours of each pixel: the vertex stage gets the texel step
// of the output (1 / width, 1 / height), the fragment stage one strength.
#pragma once

#include <glm/glm.hpp>

#include "Filters/FilterObject.h"
#include "Filters/LookFilter.h"

namespace kelrender {

class NeighbourFilter : public FilterObject {
public:
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[0] = texture; }
    // Takes the texel step from the viewport, then draws.
    void Draw(const glm::vec4& viewport) override;
    void ApplyUniforms() override;

protected:
    float Strength() const { return fragmentParams_.x; }
    void SetStrength(float strength) { fragmentParams_.x = strength; }

private:
    glm::vec4 vertexParams_{0.0f};
    glm::vec4 fragmentParams_{1.0f, 0.0f, 0.0f, 0.0f};
};

// Sharpening: each pixel minus its four neighbours, weighted by the sharpness.
class SharpenFilter : public NeighbourFilter {
public:
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    void SetSharpness(float sharpness) { SetStrength(sharpness); }
    float GetSharpness() const { return Strength(); }
    Oryol::ShaderSetup GetShaderSetup() override;
};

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
