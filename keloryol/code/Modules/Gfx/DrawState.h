#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::DrawState
    @brief what ApplyDrawState binds: a pipeline, its meshes and textures

    Each array is read from index 0 up to its first invalid id.
*/
#include "Gfx/GfxConfig.h"
#include "Resource/Id.h"

namespace Oryol {

class DrawState {
public:
    Id Pipeline;
    /// mesh i feeds vertex layout i of the pipeline
    Id Mesh[GfxConfig::MaxNumInputMeshes];
    Id VSTexture[GfxConfig::MaxNumVertexTextures];
    Id FSTexture[GfxConfig::MaxNumFragmentTextures];
};

} // namespace Oryol
