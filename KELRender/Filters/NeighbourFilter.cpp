/*
 * Derives the texel step from each draw's viewport, so a change of output size needs no extra
 * call.
 */
#include "Filters/NeighbourFilter.h"

#include "Filters/FilterPrograms.h"
#include "Gfx/Gfx.h"

namespace kelrender {

void NeighbourFilter::Draw(const glm::vec4& viewport) {
    // A 1000 x 500 viewport gives steps of 0.001 and 0.002.
    vertexParams_ = glm::vec4(float(1.0 / double(viewport.z)), float(1.0 / double(viewport.w)), 0.0f, 0.0f);
    FilterObject::Draw(viewport);
}

void NeighbourFilter::ApplyUniforms() {
    gfx()->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, kFilterTexelStep.hash, &vertexParams_,
                             kFilterTexelStep.byteSize);
    gfx()->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, kFilterFSParam.hash, &fragmentParams_, kFilterFSParam.byteSize);
}

}  // namespace kelrender
