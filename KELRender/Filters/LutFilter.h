// Colour grading through a 3D table: each colour is looked up (trilinearly) in a table of
// width x height x depth RGB entries, red index fastest, then green, then blue, as a .cube file
// lists them. The table is uploaded once, when set while bound or at the binding, under a label
// of its own; its data is then dropped.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "Filters/FilterObject.h"
#include "Filters/LabelledTexture.h"

namespace kelrender {

class LutFilter : public FilterObject {
public:
    LutFilter() = default;
    LutFilter(const glm::ivec3& size, std::vector<uint8_t>&& data);
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[0] = texture; }
    // Data of exactly width x height x depth x 3 bytes; anything else is refused with a log and
    // the table in use stays.
    void SetLut(const glm::ivec3& size, std::vector<uint8_t>&& data);
    void Setup() override;
    Oryol::ShaderSetup GetShaderSetup() override;

private:
    bool Accept(const glm::ivec3& size, std::vector<uint8_t>& data);
    void UploadTable();

    glm::ivec3 size_{0};
    std::vector<uint8_t> data_;
    LabelledTexture table_;
};

}  // namespace kelrender
