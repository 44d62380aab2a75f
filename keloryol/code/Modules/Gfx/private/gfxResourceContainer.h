#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::gfxResourceContainer
    @brief the five resource pools, the registry with its label stack,
           the resource factory, pending loaders and deferred destruction

    One container per graphics module, used only on its render thread.
    Resources are created from setup records (a shared locator that is
    already registered answers the registered id), destroyed by label, and
    destruction requested during a frame takes effect at DestroyPending().
    When a pool is exhausted, creation logs an error and answers the invalid
    id; callers treat a missing resource as nothing to draw.
*/
#include <memory>
#include "Core/Containers/Array.h"
#include "Core/Ptr.h"
#include "Core/RunLoop.h"
#include "Gfx/GfxSetup.h"
#include "Gfx/private/gfxFactory.h"
#include "Gfx/private/gfxPointers.h"
#include "Resource/ResourceInfo.h"
#include "Resource/ResourceLabel.h"
#include "Resource/ResourceLoader.h"
#include "Resource/ResourcePoolInfo.h"
#include "Resource/ResourceRegistry.h"

namespace Oryol {

class AppContext;

namespace _priv {

class gfxResourceContainer {
public:
    gfxResourceContainer() {}
    ~gfxResourceContainer();
    gfxResourceContainer(const gfxResourceContainer&) = delete;
    gfxResourceContainer& operator=(const gfxResourceContainer&) = delete;

    /// hand over the factory that makes the GL objects (before setup)
    void setFactory(std::unique_ptr<gfxFactory> f);
    gfxFactory* getFactory() const { return this->factory.get(); }

    /// set up pools, factory and registry; the per-frame step goes on the post run loop
    /// of appContext's core module (set appContext first)
    void setup(const GfxSetup& setup, const gfxPointers& ptrs);
    /// tear down (destroy the resources with DestroyResources(ResourceLabel::All) first)
    void discard();
    bool IsValid() const { return this->valid; }

    /// push and return a fresh label (0, 1, 2, ...)
    ResourceLabel PushLabel();
    /// push a given label
    void PushLabel(const ResourceLabel& label);
    /// remove and return the top label
    ResourceLabel PopLabel();
    /// the top label
    ResourceLabel PeekLabel() const;

    /// the id registered under a shared locator, or the invalid id
    Id Lookup(const Locator& loc) const;

    /// create a resource (data and size are used by meshes and textures only)
    template<class SETUP> Id Create(const SETUP& setup, const void* data = nullptr, int size = 0);
    /// reserve a mesh or texture that a loader will fill later (state Pending)
    template<class SETUP> Id prepareAsync(const SETUP& setup);
    /// create the GL objects of a prepared mesh or texture
    template<class SETUP> ResourceState::Code initAsync(const Id& id, const SETUP& setup, const void* data, int size);
    /// mark a prepared mesh or texture as failed
    ResourceState::Code failedAsync(const Id& id);
    /// start an asynchronous loader (or answer the resource already registered under its locator)
    Id Load(const Ptr<ResourceLoader>& loader);

    /// destroy one resource at once (does not unregister it)
    void destroyResource(const Id& id);
    /// unregister and destroy every resource of a label at once
    void DestroyResources(const ResourceLabel& label);
    /// unregister every resource of a label now, destroy them at the next DestroyPending()
    void DestroyResourcesDeferred(const ResourceLabel& label);
    /// destroy every deferred resource
    void DestroyPending();
    /// per-frame step: advance pool frame counters, continue pending loaders
    void update();

    int QueryFreeSlots(GfxResourceType::Code type) const;
    ResourceInfo QueryResourceInfo(const Id& id) const;
    ResourcePoolInfo QueryPoolInfo(GfxResourceType::Code type) const;

    Array<ResourceLabel> labelStack;
    ResourceRegistry registry;
    uint32_t labelCounter = 0;
    gfxPointers pointers;
    Oryol::_priv::meshPool meshPool;
    Oryol::_priv::shaderPool shaderPool;
    Oryol::_priv::texturePool texturePool;
    Oryol::_priv::pipelinePool pipelinePool;
    Oryol::_priv::renderPassPool renderPassPool;
    /// the owning context (not owned), set by the graphics module before setup
    AppContext* appContext = nullptr;

private:
    template<class POOL, class SETUP, class INIT> Id create(POOL& pool, const SETUP& setup, INIT&& init);
    template<class POOL, class SETUP> Id prepare(POOL& pool, const SETUP& setup);
    template<class POOL, class SETUP, class INIT>
    ResourceState::Code init(POOL& pool, const Id& id, const SETUP& setup, INIT&& init);

    bool valid = false;
    std::unique_ptr<gfxFactory> factory;
    RunLoop::Id runLoopId = RunLoop::InvalidId;
    Array<Ptr<ResourceLoader>> pendingLoaders;
    Array<Id> pendingDestroys;
};

template<> Id gfxResourceContainer::Create(const MeshSetup& setup, const void* data, int size);
template<> Id gfxResourceContainer::Create(const TextureSetup& setup, const void* data, int size);
template<> Id gfxResourceContainer::Create(const ShaderSetup& setup, const void* data, int size);
template<> Id gfxResourceContainer::Create(const PipelineSetup& setup, const void* data, int size);
template<> Id gfxResourceContainer::Create(const PassSetup& setup, const void* data, int size);
template<> Id gfxResourceContainer::prepareAsync(const MeshSetup& setup);
template<> Id gfxResourceContainer::prepareAsync(const TextureSetup& setup);
template<> ResourceState::Code gfxResourceContainer::initAsync(const Id& id, const MeshSetup& setup, const void* data, int size);
template<>
ResourceState::Code gfxResourceContainer::initAsync(const Id& id, const TextureSetup& setup, const void* data, int size);

} // namespace _priv
} // namespace Oryol
