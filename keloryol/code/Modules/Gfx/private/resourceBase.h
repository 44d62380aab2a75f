#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::resourceBase
    @brief the members every pooled graphics resource begins with

    The id that owns the slot (invalid while the slot is free), the state,
    the pool's frame counter when the state was last set, and a copy of the
    setup record the resource was created from. The back end's resource
    classes derive from the typed bases below and add their GL objects.
*/
#include <cstdint>
#include "Gfx/MeshSetup.h"
#include "Gfx/PassSetup.h"
#include "Gfx/PipelineSetup.h"
#include "Gfx/ShaderSetup.h"
#include "Gfx/TextureSetup.h"
#include "Resource/Id.h"
#include "Resource/ResourceState.h"

namespace Oryol {
namespace _priv {

template<class SETUP> class resourceBase {
public:
    /// the id that owns the slot, or the invalid id
    Oryol::Id Id;
    ResourceState::Code State = ResourceState::Initial;
    /// the pool's frame counter when State was last set
    int32_t StateFrame = 0;
    /// copy of the setup record
    SETUP Setup;

    /// back to a free default slot
    void Clear() {
        this->Id.Invalidate();
        this->State = ResourceState::Initial;
        this->StateFrame = 0;
        this->Setup = SETUP();
    }
};

class meshBase : public resourceBase<MeshSetup> {};
class textureBase : public resourceBase<TextureSetup> {};
class shaderBase : public resourceBase<ShaderSetup> {};
class pipelineBase : public resourceBase<PipelineSetup> {};
class renderPassBase : public resourceBase<PassSetup> {};

} // namespace _priv
} // namespace Oryol
