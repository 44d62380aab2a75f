#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::gfxFactory
    @brief what the resource container needs of a resource factory

    The container stores the setup in the slot first and then lets the
    factory create the GL objects from it. init* answers Valid or Failed;
    destroy* is called only for resources in state Valid.
*/
#include "Gfx/private/gfxPointers.h"
#include "Gfx/private/resource.h"
#include "Resource/ResourceState.h"

namespace Oryol {
namespace _priv {

class gfxFactory {
public:
    virtual ~gfxFactory() {}

    virtual void setup(const gfxPointers& ptrs) = 0;
    virtual void discard() = 0;
    virtual bool isValid() const = 0;

    virtual ResourceState::Code initMesh(mesh& msh, const void* data, int size) = 0;
    virtual ResourceState::Code initTexture(texture& tex, const void* data, int size) = 0;
    virtual ResourceState::Code initShader(shader& shd) = 0;
    virtual ResourceState::Code initPipeline(pipeline& pip) = 0;
    virtual ResourceState::Code initRenderPass(renderPass& rp) = 0;

    virtual void destroyMesh(mesh& msh) = 0;
    virtual void destroyTexture(texture& tex) = 0;
    virtual void destroyShader(shader& shd) = 0;
    virtual void destroyPipeline(pipeline& pip) = 0;
    virtual void destroyRenderPass(renderPass& rp) = 0;
};

} // namespace _priv
} // namespace Oryol
