// Cuts the picture's corners round: outside the quarter circles the output is transparent white.
#pragma once

#include <glm/glm.hpp>

#include "Filters/FilterObject.h"

namespace kelrender {

class RoundedRectangleFilter : public FilterObject {
public:
    RoundedRectangleFilter() = default;
    explicit RoundedRectangleFilter(float radius) { params_.x = radius; }
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[0] = texture; }
    // In output pixels.
    void SetRadius(float radius) { params_.x = radius; }
    float GetRadius() const { return params_.x; }
    void Draw(const glm::vec4& viewport) override;
    void ApplyUniforms() override;
    Oryol::ShaderSetup GetShaderSetup() override;

private:
    // Radius, 0, width, height.
    glm::vec4 params_{10.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace kelrender
