#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::gfxPointers
    @brief non-owning pointers between the graphics module's parts

    Handed out by the graphics module at set-up to the display manager, the
    renderer, the resource container and the factory.
*/
#include "Gfx/private/resource.h"
#include "Resource/ResourcePool.h"

namespace Oryol {
namespace _priv {

class renderer;
class displayMgr;
class gfxResourceContainer;

typedef ResourcePool<mesh> meshPool;
typedef ResourcePool<shader> shaderPool;
typedef ResourcePool<texture> texturePool;
typedef ResourcePool<pipeline> pipelinePool;
typedef ResourcePool<renderPass> renderPassPool;

struct gfxPointers {
    class renderer* renderer = nullptr;
    class displayMgr* displayMgr = nullptr;
    gfxResourceContainer* resContainer = nullptr;
    Oryol::_priv::meshPool* meshPool = nullptr;
    Oryol::_priv::shaderPool* shaderPool = nullptr;
    Oryol::_priv::texturePool* texturePool = nullptr;
    Oryol::_priv::pipelinePool* pipelinePool = nullptr;
    Oryol::_priv::renderPassPool* renderPassPool = nullptr;
};

} // namespace _priv
} // namespace Oryol
