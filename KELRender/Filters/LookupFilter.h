// Colour grading through a 512 x 512 colour table of 8 x 8 tiles (64 blue levels, red along
// each tile's width, green along its height), an image of the filter asset folder, mixed with the
// input by an intensity. Made only by the rose-wash look, which gives it its table.
#pragma once

#include <glm/glm.hpp>

#include "Filters/FilterObject.h"
#include "Filters/LabelledTexture.h"

namespace kelrender {

class LookupFilter : public FilterObject {
public:
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[0] = texture; }
    // The table's file in the asset folder; loaded at once when bound.
    void SetLookupImage(const std::string& fileName);
    // 0 gives the input back, 1 the table's colours.
    void SetIntensity(float intensity) { params_.x = intensity; }
    float GetIntensity() const { return params_.x; }
    void Setup() override;
    void ApplyUniforms() override;
    Oryol::ShaderSetup GetShaderSetup() override;

private:
    void UploadTable();

    glm::vec4 params_{1.0f, 0.0f, 0.0f, 0.0f};
    std::string fileName_;
    LabelledTexture table_;
};

}  // namespace kelrender
