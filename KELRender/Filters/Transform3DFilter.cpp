/*
 * Hands the matrix to the vertex stage, so the quad's corners move and the fragment stage gets no
 * settings.
 */
#include "Filters/Transform3DFilter.h"

#include "Filters/FilterPrograms.h"
#include "Gfx/Gfx.h"

namespace kelrender {
namespace {
const std::string kTransformName = "Transform3DFilter";
const std::string kTransformShort = "Transform3D";
}  // namespace

const std::string& Transform3DFilter::GetClassName() const { return kTransformName; }
const std::string& Transform3DFilter::GetShortName() const { return kTransformShort; }
Oryol::ShaderSetup Transform3DFilter::GetShaderSetup() { return Transform3DProgram(); }

void Transform3DFilter::ApplyUniforms() {
    // glm stores matrices by columns, as the block expects, so the 64 bytes go up without a
    // transpose.
    gfx()->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, kFilterMatrix.hash, &matrix_, kFilterMatrix.byteSize);
}

}  // namespace kelrender
