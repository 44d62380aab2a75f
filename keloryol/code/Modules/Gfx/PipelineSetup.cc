//------------------------------------------------------------------------------
//  PipelineSetup.cc
//------------------------------------------------------------------------------
#include "Gfx/PipelineSetup.h"

namespace Oryol {

//------------------------------------------------------------------------------
PipelineSetup
PipelineSetup::FromShader(const Id& shader) {
    // The layouts stay default-constructed, so the caller has to fill at least the one for each
    // mesh slot it draws with.
    PipelineSetup setup;
    setup.Shader = shader;
    return setup;
}

//------------------------------------------------------------------------------
PipelineSetup
PipelineSetup::FromLayoutAndShader(const VertexLayout& layout, const Id& shader) {
    PipelineSetup setup;
    // Only mesh slot 0 is described. A draw state with a second mesh also needs Layouts[1], set by
    // the caller.
    setup.Layouts[0] = layout;
    setup.Shader = shader;
    return setup;
}

} // namespace Oryol
