// Moves the picture with a 4x4 matrix applied to the quad's corners.
#pragma once

#include <glm/glm.hpp>

#include "Filters/FilterObject.h"

namespace kelrender {

class Transform3DFilter : public FilterObject {
public:
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[0] = texture; }
    void SetMatrix(const glm::mat4& matrix) { matrix_ = matrix; }
    const glm::mat4& GetMatrix() const { return matrix_; }
    void ApplyUniforms() override;
    Oryol::ShaderSetup GetShaderSetup() override;

private:
    glm::mat4 matrix_{1.0f};
};

}  // namespace kelrender
