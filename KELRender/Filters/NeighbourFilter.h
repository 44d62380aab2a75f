// Filters whose program reads the neighbours of each pixel: the vertex stage gets the texel step
// of the output (1 / width, 1 / height), the fragment stage one strength.
#pragma once

#include <glm/glm.hpp>

#include "Filters/FilterObject.h"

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

}  // namespace kelrender
