//------------------------------------------------------------------------------
//  gfxResourceContainer.cc
//------------------------------------------------------------------------------
#include "Gfx/private/gfxResourceContainer.h"
#include <cstdlib>
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Core/Core.h"
#include "Core/Log.h"

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
gfxResourceContainer::~gfxResourceContainer() {
    // Discards only when still set up, because discard asserts validity and an explicit call may
    // have come first.
    if (this->valid) {
        this->discard();
    }
}

//------------------------------------------------------------------------------
void
gfxResourceContainer::setFactory(std::unique_ptr<gfxFactory> f) {
    // The factory can only be exchanged while nothing is set up, since the resources in the pools
    // hold objects made by the current one. The container takes ownership.
    o_assert(!this->valid);
    this->factory = std::move(f);
}

//------------------------------------------------------------------------------
void
gfxResourceContainer::setup(const GfxSetup& setup, const gfxPointers& ptrs) {
    o_assert(!this->IsValid());
    // The factory and appContext must both be in place before set-up: the factory is set up
    // further down, and the per-frame callback is registered with the context's core module.
    o_assert2(this->factory, "no resource factory");
    o_assert2(this->appContext && this->appContext->GetCore()->IsValid(), "no set-up core module");
    this->pointers = ptrs;
    this->pendingLoaders.Reserve(128);
    this->pendingDestroys.Reserve(128);

    this->meshPool.Setup(GfxResourceType::Mesh, setup.ResourcePoolSize[GfxResourceType::Mesh]);
    this->shaderPool.Setup(GfxResourceType::Shader, setup.ResourcePoolSize[GfxResourceType::Shader]);
    this->texturePool.Setup(GfxResourceType::Texture, setup.ResourcePoolSize[GfxResourceType::Texture]);
    this->pipelinePool.Setup(GfxResourceType::Pipeline, setup.ResourcePoolSize[GfxResourceType::Pipeline]);
    this->renderPassPool.Setup(GfxResourceType::RenderPass, setup.ResourcePoolSize[GfxResourceType::RenderPass]);

    // Comes after the pools are set up, so the factory never sees pointers to pools that are not
    // ready.
    this->factory->setup(this->pointers);

    // The callback captures this, so discard has to remove it again by the stored id; otherwise
    // the run loop would call update on a container that is no longer set up.
    this->runLoopId = this->appContext->GetCore()->PostRunLoop()->Add([this]() { this->update(); });

    this->labelStack.Reserve(setup.ResourceLabelStackCapacity);
    this->registry.Setup(setup.ResourceRegistryCapacity);
    this->valid = true;
    // The bottom entry of the label stack. create and prepare read the top label for each new
    // resource, so one must exist even if the caller has pushed none.
    this->PushLabel(ResourceLabel(ResourceLabel::Default));
}

//------------------------------------------------------------------------------
void
gfxResourceContainer::discard() {
    o_assert(this->IsValid());
    // the core module may already be gone when its context shuts down
    Core* core = this->appContext ? this->appContext->GetCore() : nullptr;
    if (core && core->IsValid() && (RunLoop::InvalidId != this->runLoopId)) {
        core->PostRunLoop()->Remove(this->runLoopId);
    }
    this->runLoopId = RunLoop::InvalidId;
    // Loaders are cancelled while the pools and the registry still exist, and before the last
    // references held here are released.
    for (auto& loader : this->pendingLoaders) {
        loader->Cancel();
    }
    this->pendingLoaders.Clear();

    // Takes off the default label pushed by setup. This matches only if callers have popped each
    // label they pushed.
    this->PopLabel();
    this->registry.Discard();
    this->valid = false;

    // Pools go in the reverse order of their set-up, and the factory after them, as it was set up
    // last with pointers to those pools.
    this->renderPassPool.Discard();
    this->pipelinePool.Discard();
    this->texturePool.Discard();
    this->shaderPool.Discard();
    this->meshPool.Discard();
    this->factory->discard();
    this->pointers = gfxPointers();
}

//------------------------------------------------------------------------------
ResourceLabel
gfxResourceContainer::PushLabel() {
    // Each call takes the current counter value and then advances it, so two calls in a row give n
    // and n+1. The returned label is what the caller later hands to DestroyResources.
    const ResourceLabel label(this->labelCounter++);
    this->labelStack.Add(label);
    return label;
}

void
gfxResourceContainer::PushLabel(const ResourceLabel& label) {
    this->labelStack.Add(label);
}

ResourceLabel
gfxResourceContainer::PopLabel() {
    return this->labelStack.PopBack();
}

ResourceLabel
gfxResourceContainer::PeekLabel() const {
    return this->labelStack.Back();
}

//------------------------------------------------------------------------------
Id
gfxResourceContainer::Lookup(const Locator& loc) const {
    o_assert_dbg(this->valid);
    return this->registry.Lookup(loc);
}

//------------------------------------------------------------------------------
template<class POOL, class SETUP, class INIT> Id
gfxResourceContainer::create(POOL& pool, const SETUP& setup, INIT&& initFunc) {
    o_assert_dbg(this->valid);
    // Resources are shared by locator. If one is already registered, its id comes back and the new
    // setup and data are ignored, even where they differ from the first ones.
    Id resId = this->registry.Lookup(setup.Locator);
    if (resId.IsValid()) {
        return resId;
    }
    resId = pool.AllocId();
    if (!resId.IsValid()) {
        // pool exhausted, already logged
        return resId;
    }
    // Registered under the current top label before initialisation, so a resource that fails can
    // still be released through its label.
    this->registry.Add(setup.Locator, resId, this->PeekLabel());
    auto& res = pool.Assign(resId, ResourceState::Setup);
    // The factory reads its parameters from the resource, so the setup must be stored before
    // initFunc runs.
    res.Setup = setup;
    const ResourceState::Code newState = initFunc(res);
    o_assert((newState == ResourceState::Valid) || (newState == ResourceState::Failed));
    // A failed initialisation still returns a valid id, with its slot in state Failed. Callers
    // learn the outcome from QueryResourceInfo, not from the id.
    pool.UpdateState(resId, newState);
    return resId;
}

template<> Id
gfxResourceContainer::Create(const MeshSetup& setup, const void* data, int size) {
    // The lambda is called before create returns, so the container itself keeps no hold on the
    // data pointer.
    return this->create(this->meshPool, setup,
                        [this, data, size](mesh& res) { return this->factory->initMesh(res, data, size); });
}

template<> Id
gfxResourceContainer::Create(const TextureSetup& setup, const void* data, int size) {
    return this->create(this->texturePool, setup,
                        [this, data, size](texture& res) { return this->factory->initTexture(res, data, size); });
}

template<> Id
gfxResourceContainer::Create(const ShaderSetup& setup, const void* /*data*/, int /*size*/) {
    // Shaders, pipelines and render passes are built from their setup alone; data and size are
    // ignored.
    return this->create(this->shaderPool, setup, [this](shader& res) { return this->factory->initShader(res); });
}

template<> Id
gfxResourceContainer::Create(const PipelineSetup& setup, const void* /*data*/, int /*size*/) {
    return this->create(this->pipelinePool, setup, [this](pipeline& res) { return this->factory->initPipeline(res); });
}

template<> Id
gfxResourceContainer::Create(const PassSetup& setup, const void* /*data*/, int /*size*/) {
    return this->create(this->renderPassPool, setup, [this](renderPass& res) { return this->factory->initRenderPass(res); });
}

//------------------------------------------------------------------------------
template<class POOL, class SETUP> Id
gfxResourceContainer::prepare(POOL& pool, const SETUP& setup) {
    o_assert_dbg(this->valid);
    // First half of an asynchronous creation: reserves a slot and an id that can be used at once,
    // without calling the factory. Unlike create, it does not look the locator up first; Load does
    // that before it starts a loader.
    const Id resId = pool.AllocId();
    if (!resId.IsValid()) {
        return resId;
    }
    this->registry.Add(setup.Locator, resId, this->PeekLabel());
    // Pending until initAsync delivers the data or failedAsync gives up.
    pool.Assign(resId, ResourceState::Pending).Setup = setup;
    return resId;
}

template<> Id
gfxResourceContainer::prepareAsync(const MeshSetup& setup) {
    return this->prepare(this->meshPool, setup);
}

template<> Id
gfxResourceContainer::prepareAsync(const TextureSetup& setup) {
    return this->prepare(this->texturePool, setup);
}

//------------------------------------------------------------------------------
template<class POOL, class SETUP, class INIT> ResourceState::Code
gfxResourceContainer::init(POOL& pool, const Id& resId, const SETUP& setup, INIT&& initFunc) {
    o_assert_dbg(this->valid);
    // The id may have outlived its resource, for instance when its label was destroyed while the
    // data was loading. The late data is then dropped and InvalidState tells the caller that
    // nothing was created.
    if (!pool.Contains(resId)) {
        Log::Warn("gfxResourceContainer::initAsync(): resource destroyed before initAsync (type: %d, slot: %d!)\n",
                  int(resId.Type), int(resId.SlotIndex));
        return ResourceState::InvalidState;
    }
    // The setup given now replaces the one stored by prepare, because the real size or format may
    // be known only after loading. It is in place before the factory reads it.
    auto& res = pool.Assign(resId, ResourceState::Pending);
    res.Setup = setup;
    const ResourceState::Code newState = initFunc(res);
    o_assert((newState == ResourceState::Valid) || (newState == ResourceState::Failed));
    pool.UpdateState(resId, newState);
    return newState;
}

template<> ResourceState::Code
gfxResourceContainer::initAsync(const Id& resId, const MeshSetup& setup, const void* data, int size) {
    return this->init(this->meshPool, resId, setup,
                      [this, data, size](mesh& res) { return this->factory->initMesh(res, data, size); });
}

template<> ResourceState::Code
gfxResourceContainer::initAsync(const Id& resId, const TextureSetup& setup, const void* data, int size) {
    return this->init(this->texturePool, resId, setup,
                      [this, data, size](texture& res) { return this->factory->initTexture(res, data, size); });
}

//------------------------------------------------------------------------------
ResourceState::Code
gfxResourceContainer::failedAsync(const Id& resId) {
    o_assert_dbg(this->valid);
    // Only meshes and textures have a prepareAsync, so no other type can be waiting for data.
    switch (resId.Type) {
        case GfxResourceType::Texture:
            // Destroyed while loading: there is no slot left to mark as failed.
            if (!this->texturePool.Contains(resId)) {
                return ResourceState::InvalidState;
            }
            this->texturePool.UpdateState(resId, ResourceState::Failed);
            return ResourceState::Failed;
        case GfxResourceType::Mesh:
            if (!this->meshPool.Contains(resId)) {
                return ResourceState::InvalidState;
            }
            this->meshPool.UpdateState(resId, ResourceState::Failed);
            return ResourceState::Failed;
        default:
            o_error("Invalid resource type for async creation!");
    }
}

//------------------------------------------------------------------------------
Id
gfxResourceContainer::Load(const Ptr<ResourceLoader>& loader) {
    o_assert_dbg(this->valid);
    const Id resId = this->registry.Lookup(loader->GetLocator());
    // The loader passed in is neither kept nor started in this case. Once prepareAsync has
    // registered a locator, a further Load of it gets the same id even while the data is still on
    // its way.
    if (resId.IsValid()) {
        return resId;
    }
    // Kept here so that update can drive it with Continue, and discard can cancel it.
    this->pendingLoaders.Add(loader);
    return loader->Start();
}

//------------------------------------------------------------------------------
void
gfxResourceContainer::update() {
    o_assert_dbg(this->valid);
    this->meshPool.Update();
    this->shaderPool.Update();
    this->texturePool.Update();
    this->pipelinePool.Update();
    // Runs backwards so that erasing skips no loader. With A, B, C and B done at index 1, C moves
    // to index 1, but it has already been handled, and the loop goes on with A at index 0.
    for (int i = this->pendingLoaders.Size() - 1; i >= 0; i--) {
        // take a reference: Continue() may finish the loader's work
        Ptr<ResourceLoader> loader = this->pendingLoaders[i];
        // Any state other than Pending ends the work, so failed loaders are dropped as well as
        // successful ones.
        if (ResourceState::Pending != loader->Continue()) {
            this->pendingLoaders.Erase(i);
        }
    }
}

//------------------------------------------------------------------------------
namespace {
// call func with the pool of a resource type code; other codes are a failed assertion
template<class CONTAINER, class FUNC> auto
withPool(CONTAINER& c, int type, FUNC&& func) -> decltype(func(c.meshPool)) {
    // The return type is deduced from the mesh pool, so func must return the same type for every
    // pool. A const container passes const pools, which lets the query methods share this switch.
    switch (type) {
        case GfxResourceType::Texture:
            return func(c.texturePool);
        case GfxResourceType::Mesh:
            return func(c.meshPool);
        case GfxResourceType::Shader:
            return func(c.shaderPool);
        case GfxResourceType::Pipeline:
            return func(c.pipelinePool);
        case GfxResourceType::RenderPass:
            return func(c.renderPassPool);
        default:
            o_assert(false);
            // Does not return, so this branch needs no value of the deduced type.
            std::abort();
    }
}

// These overloads pick the factory method by resource type, so the generic lambda in
// destroyResource can serve every pool.
void
destroyObjects(gfxFactory& f, texture& res) {
    f.destroyTexture(res);
}
void
destroyObjects(gfxFactory& f, mesh& res) {
    f.destroyMesh(res);
}
void
destroyObjects(gfxFactory& f, shader& res) {
    f.destroyShader(res);
}
void
destroyObjects(gfxFactory& f, pipeline& res) {
    f.destroyPipeline(res);
}
void
destroyObjects(gfxFactory& f, renderPass& res) {
    f.destroyRenderPass(res);
}
} // anonymous namespace

void
gfxResourceContainer::destroyResource(const Id& resId) {
    o_assert_dbg(this->valid);
    withPool(*this, resId.Type, [this, &resId](auto& pool) {
        // only a Valid resource owns GL objects
        if (auto* res = pool.Lookup(resId)) {
            // GL objects are released while the slot still holds their names; Unassign comes
            // after.
            destroyObjects(*this->factory, *res);
        }
        // Also reached for Pending and Failed resources, so their slots become free again.
        pool.Unassign(resId);
    });
}

//------------------------------------------------------------------------------
void
gfxResourceContainer::DestroyResources(const ResourceLabel& label) {
    o_assert_dbg(this->valid);
    // Removing the label also takes the locators out of the registry, so a later Create with the
    // same locator makes a new resource.
    const Array<Id> ids = this->registry.Remove(label);
    for (const Id& resId : ids) {
        this->destroyResource(resId);
    }
}

//------------------------------------------------------------------------------
void
gfxResourceContainer::DestroyResourcesDeferred(const ResourceLabel& label) {
    o_assert_dbg(this->valid);
    // The locators are forgotten at once, but slots and GL objects stay alive until
    // DestroyPending. Ids already handed out therefore remain usable until then, while a new
    // Create with the same locator takes another slot.
    const Array<Id> ids = this->registry.Remove(label);
    this->pendingDestroys.Reserve(ids.Size());
    for (const Id& resId : ids) {
        this->pendingDestroys.Add(resId);
    }
}

//------------------------------------------------------------------------------
void
gfxResourceContainer::DestroyPending() {
    for (const Id& resId : this->pendingDestroys) {
        // Needs a container that is still set up, as destroyResource asserts it.
        this->destroyResource(resId);
    }
    this->pendingDestroys.Clear();
}

//------------------------------------------------------------------------------
int
gfxResourceContainer::QueryFreeSlots(GfxResourceType::Code type) const {
    return withPool(*this, type, [](const auto& pool) { return pool.GetNumFreeSlots(); });
}

//------------------------------------------------------------------------------
ResourceInfo
gfxResourceContainer::QueryResourceInfo(const Id& resId) const {
    // Answered before withPool, which treats an unknown type code as a failed assertion. The
    // caller gets a default info instead.
    if (!resId.IsValid()) {
        return ResourceInfo();
    }
    return withPool(*this, resId.Type, [&resId](const auto& pool) {
        ResourceInfo info;
        // Get is used here rather than Lookup, because Pending and Failed resources must be
        // reported too. For an id whose resource is gone, info keeps its default values.
        if (const auto* res = pool.Get(resId)) {
            info.State = res->State;
            info.Age = pool.GetAge(resId);
        }
        return info;
    });
}

//------------------------------------------------------------------------------
ResourcePoolInfo
gfxResourceContainer::QueryPoolInfo(GfxResourceType::Code type) const {
    return withPool(*this, type, [](const auto& pool) { return pool.QueryPoolInfo(); });
}

} // namespace _priv
} // namespace Oryol
