/*
 * Rounds the corners in the fragment stage, which needs the output size to measure a radius given
 * in pixels.
 */
#include "Filters/RoundedRectangleFilter.h"

#include "Filters/FilterPrograms.h"
#include "Gfx/Gfx.h"

namespace kelrender {
namespace {
const std::string kRoundedName = "RoundedRectangleFilter";
const std::string kRoundedShort = "RoundedRectangle";
}  // namespace

const std::string& RoundedRectangleFilter::GetClassName() const { return kRoundedName; }
const std::string& RoundedRectangleFilter::GetShortName() const { return kRoundedShort; }
Oryol::ShaderSetup RoundedRectangleFilter::GetShaderSetup() { return RoundedRectangleProgram(); }

void RoundedRectangleFilter::Draw(const glm::vec4& viewport) {
    // Set before the base Draw so that this draw's uniforms carry the current size; at 640 x 480
    // with the default radius they are 10, 0, 640, 480.
    params_.z = viewport.z;
    params_.w = viewport.w;
    FilterObject::Draw(viewport);
}

void RoundedRectangleFilter::ApplyUniforms() {
    gfx()->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, kFilterFSParam.hash, &params_, kFilterFSParam.byteSize);
}

}  // namespace kelrender
