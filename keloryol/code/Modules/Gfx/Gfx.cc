//------------------------------------------------------------------------------
//  Gfx.cc
//------------------------------------------------------------------------------
#include "Gfx/Gfx.h"
#include "Gfx/private/gfxState.h"
#include "Gfx/private/gl/glCaps.h"
#include "Gfx/private/gl/glFactory.h"
#include "Gfx/private/gl/glLoader.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Core/Core.h"
#include "Core/Log.h"

namespace Oryol {

using namespace _priv;

namespace {
// every AppContext of a program that links the graphics module gets one
Gfx*
createGfx(AppContext* ctx) {
    Gfx* gfx = new Gfx();
    // The constructor takes no context, so the back pointer is filled in here; Setup asserts on it
    // and gets the core module through it.
    gfx->appContext = ctx;
    return gfx;
}
void
destroyGfx(Gfx* gfx) {
    // The destructor discards a module that is still set up, so deleting is enough here.
    delete gfx;
}
// The comma expression makes the SetGfxFactory call during static initialisation and then yields
// true; the constant exists only to get that call made, and the cast in the destructor counts as
// its use.
const bool gfxFactoryRegistered = (AppContext::SetGfxFactory(&createGfx, &destroyGfx), true);

// look up the ids before the first invalid one (null for ids that name no live resource);
// answers how many there were
template<class POOL, class RES> int
lookupLeading(POOL& pool, const Id* ids, int maxIds, RES** out) {
    // The first invalid id ends the scan even when valid ids follow: with a valid id at 0, an
    // invalid one at 1 and a valid one at 2 the answer is 1, and out[1] onwards is left unwritten.
    int num = 0;
    for (; (num < maxIds) && ids[num].IsValid(); num++) {
        // A valid id whose resource is gone still counts and stores null, so callers must expect
        // null entries below the returned count.
        out[num] = pool.Lookup(ids[num]);
    }
    return num;
}
} // anonymous namespace

//------------------------------------------------------------------------------
Gfx::~Gfx() {
    (void) gfxFactoryRegistered;
    // A non-null state is the one mark of a module that is set up, the same test IsValid makes.
    if (this->state) {
        Log::Warn("Gfx destroyed while set up, discarding it now\n");
        this->Discard();
    }
}

//------------------------------------------------------------------------------
void
Gfx::Setup(const GfxSetup& setup) {
    o_assert(!this->IsValid());
    o_assert(this->appContext);
    Core* core = this->appContext->GetCore();
    o_assert2(core && core->IsValid(), "the core module must be set up first");

    // The state is built in a local and stored in the member only once the display is valid, so
    // IsValid stays false throughout a failed setup.
    gfxState* s = new gfxState();
    s->gfxSetup = setup;
    s->displayManager.appContext = this->appContext;
    s->resourceContainer.appContext = this->appContext;
    // The container takes ownership of the factory through the unique_ptr, so nothing here has to
    // delete it.
    s->resourceContainer.setFactory(std::unique_ptr<gfxFactory>(new glFactory()));

    // These pointers refer to members of the heap-allocated state, which is never moved, so copies
    // of them hold good until Discard deletes it.
    gfxPointers ptrs;
    ptrs.renderer = &s->renderer;
    ptrs.displayMgr = &s->displayManager;
    ptrs.resContainer = &s->resourceContainer;
    ptrs.meshPool = &s->resourceContainer.meshPool;
    ptrs.shaderPool = &s->resourceContainer.shaderPool;
    ptrs.texturePool = &s->resourceContainer.texturePool;
    ptrs.pipelinePool = &s->resourceContainer.pipelinePool;
    ptrs.renderPassPool = &s->resourceContainer.renderPassPool;

    // The display is set up before the renderer and the container, so that when it fails neither
    // of them has been set up and no run loop callback has been added that would need undoing.
    s->displayManager.SetupDisplay(setup, ptrs);
    if (!s->displayManager.IsDisplayValid()) {
        // no display (already logged): the module stays not set up
        delete s;
        return;
    }
    s->renderer.setup(setup, ptrs);
    s->resourceContainer.setup(setup, ptrs);
    this->state = s;
    // The callback captures this and reads the state member on each run, so the member must be
    // assigned before the callback is added, and Discard must remove the callback before it clears
    // the member.
    s->runLoopId = core->PreRunLoop()->Add([this]() { this->state->displayManager.ProcessSystemEvents(); });
    s->frameInfo = GfxFrameInfo();
}

//------------------------------------------------------------------------------
void
Gfx::Discard() {
    o_assert(this->IsValid());
    gfxState* s = this->state;
    // Resources go first, while renderer and display still exist, because deleting GL objects
    // needs a live context. Destructions queued by DestroyResources are carried out before the
    // sweep over all labels, and the display is torn down last.
    s->resourceContainer.DestroyPending();
    s->resourceContainer.DestroyResources(ResourceLabel::All);
    // the core module may already be gone when the context shuts down
    Core* core = this->appContext ? this->appContext->GetCore() : nullptr;
    // The callback is removed only if the core module is still valid and an id was stored.
    if (core && core->IsValid() && (RunLoop::InvalidId != s->runLoopId)) {
        core->PreRunLoop()->Remove(s->runLoopId);
    }
    s->runLoopId = RunLoop::InvalidId;
    s->renderer.discard();
    s->resourceContainer.discard();
    s->displayManager.DiscardDisplay();
    // The member is cleared before the delete, so IsValid already answers false while the state's
    // own destructor runs.
    this->state = nullptr;
    delete s;
}

//------------------------------------------------------------------------------
bool
Gfx::QuitRequested() const {
    o_assert_dbg(this->IsValid());
    return this->state->displayManager.QuitRequested();
}

//------------------------------------------------------------------------------
Gfx::EventHandlerId
Gfx::Subscribe(EventHandler handler) {
    o_assert_dbg(this->IsValid());
    return this->state->displayManager.Subscribe(handler);
}

void
Gfx::Unsubscribe(EventHandlerId id) {
    o_assert_dbg(this->IsValid());
    this->state->displayManager.Unsubscribe(id);
}

//------------------------------------------------------------------------------
const DisplayAttrs&
Gfx::DisplayAttrs() const {
    o_assert_dbg(this->IsValid());
    return this->state->displayManager.GetDisplayAttrs();
}

const DisplayAttrs&
Gfx::PassAttrs() const {
    o_assert_dbg(this->IsValid());
    return this->state->renderer.renderPassAttrs();
}

const GfxFrameInfo&
Gfx::FrameInfo() const {
    o_assert_dbg(this->IsValid());
    // The reference points into the live state: the counters go on changing during the frame,
    // commitFrame zeroes them and Discard frees them. Read or copy them before committing the
    // frame.
    return this->state->frameInfo;
}

//------------------------------------------------------------------------------
bool
Gfx::QueryFeature(GfxFeature::Code feat) {
    // The answer comes from glCaps and not from the module state, which is why this method is
    // static and has no IsValid check.
    return glCaps::QueryFeature(feat);
}

int
Gfx::QueryFreeSlots(GfxResourceType::Code type) const {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.QueryFreeSlots(type);
}

ResourceInfo
Gfx::QueryResourceInfo(const Id& id) const {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.QueryResourceInfo(id);
}

ResourcePoolInfo
Gfx::QueryPoolInfo(GfxResourceType::Code type) const {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.QueryPoolInfo(type);
}

//------------------------------------------------------------------------------
ResourceNativeInfo
Gfx::QueryResourceNativeInfo(const Id& id) const {
    o_assert_dbg(this->IsValid());
    o_assert(id.IsValid());
    // The branches below cover just these two types; the else branch takes anything that is not a
    // texture to be a render pass.
    o_assert(id.Type == GfxResourceType::Texture || id.Type == GfxResourceType::RenderPass);
    gfxResourceContainer& res = this->state->resourceContainer;
    ResourceNativeInfo info;
    info.Type = id.Type;
    if (GfxResourceType::Texture == id.Type) {
        const texture* tex = res.texturePool.Lookup(id);
        o_assert(tex != nullptr);
        // The name reported is that of the slot active at the time of the call; a stored copy does
        // not follow a later change of activeSlot.
        info.Texture = tex->glTextures[tex->activeSlot];
    } else {
        const renderPass* pass = res.renderPassPool.Lookup(id);
        o_assert(pass != nullptr);
        info.Framebuffer = pass->glFramebuffer;
        // The first colour attachment decides for the whole pass. Testing it for null first makes
        // a pass without colour attachments report false.
        info.IsMSAA = pass->colorTextures[0] && (0 != pass->colorTextures[0]->glMSAARenderbuffer);
        // Attachments are read up to the first null one, so NumAttachments is the length of the
        // leading run: textures at 0 and 1 and null at 2 give 2. Entry 0 of each pair is the
        // texture, entry 1 the resolve framebuffer, written only for MSAA passes.
        for (int i = 0; (i < GfxConfig::MaxNumColorAttachments) && pass->colorTextures[i]; i++) {
            const texture* tex = pass->colorTextures[i];
            info.Attachments[i][0] = tex->glTextures[tex->activeSlot];
            if (info.IsMSAA) {
                info.Attachments[i][1] = pass->glMSAAResolveFramebuffers[i];
            }
            info.NumAttachments++;
        }
    }
    return info;
}

//------------------------------------------------------------------------------
Id
Gfx::CreateTexture(const TextureSetup& setup, const void* data, int size) {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.Create(setup, data, size);
}

Id
Gfx::CreateMesh(const MeshSetup& setup, const void* data, int size) {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.Create(setup, data, size);
}

Id
Gfx::CreateShader(const ShaderSetup& setup) {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.Create(setup);
}

Id
Gfx::CreatePipeline(const PipelineSetup& setup) {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.Create(setup);
}

Id
Gfx::CreatePass(const PassSetup& setup) {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.Create(setup);
}

Id
Gfx::LoadResource(const Ptr<ResourceLoader>& loader) {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.Load(loader);
}

Id
Gfx::LookupResource(const Locator& locator) {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.Lookup(locator);
}

ResourceLabel
Gfx::PushResourceLabel() {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.PushLabel();
}

void
Gfx::PushResourceLabel(const ResourceLabel& label) {
    o_assert_dbg(this->IsValid());
    this->state->resourceContainer.PushLabel(label);
}

ResourceLabel
Gfx::PopResourceLabel() {
    o_assert_dbg(this->IsValid());
    return this->state->resourceContainer.PopLabel();
}

void
Gfx::DestroyResources(const ResourceLabel& label) {
    o_assert_dbg(this->IsValid());
    // The deferred variant is used because a resource may still be needed by the frame in
    // progress; DestroyPending finishes the job in commitFrame, or in Discard if that comes first.
    this->state->resourceContainer.DestroyResourcesDeferred(label);
}

//------------------------------------------------------------------------------
void
Gfx::BeginPass() {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumPasses++;
    // A null pass is how the renderer is told to use the default framebuffer.
    this->state->renderer.beginPass(nullptr, &this->state->gfxSetup.DefaultPassAction);
}

void
Gfx::BeginPass(const PassAction& action) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumPasses++;
    this->state->renderer.beginPass(nullptr, &action);
}

void
Gfx::BeginPassById(const Id& passId) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumPasses++;
    // A failed lookup replaces both the target and the action, since the default action belongs to
    // the pass that was not found.
    renderPass* pass = this->state->resourceContainer.renderPassPool.Lookup(passId);
    if (pass) {
        this->state->renderer.beginPass(pass, &pass->Setup.DefaultAction);
    } else {
        this->state->renderer.beginPass(nullptr, &this->state->gfxSetup.DefaultPassAction);
    }
}

void
Gfx::BeginPassById(const Id& passId, const PassAction& action) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumPasses++;
    renderPass* pass = this->state->resourceContainer.renderPassPool.Lookup(passId);
    // No branch is needed for a dead id: the lookup gives null, which already means the default
    // framebuffer, and the caller's action applies either way.
    this->state->renderer.beginPass(pass, &action);
}

void
Gfx::EndPass() {
    o_assert_dbg(this->IsValid());
    this->state->renderer.endPass();
}

//------------------------------------------------------------------------------
void
Gfx::ApplyViewPort(int x, int y, int width, int height, bool originTopLeft) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumApplyViewPort++;
    this->state->renderer.applyViewPort(x, y, width, height, originTopLeft);
}

void
Gfx::ApplyScissorRect(int x, int y, int width, int height, bool originTopLeft) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumApplyScissorRect++;
    this->state->renderer.applyScissorRect(x, y, width, height, originTopLeft);
}

//------------------------------------------------------------------------------
void
Gfx::ApplyDrawState(const DrawState& drawState) {
    o_assert_dbg(this->IsValid());
    gfxState* s = this->state;
    // The counter records calls, not successes: it goes up before the lookups, so a draw state
    // that ends up cancelled is counted too.
    s->frameInfo.NumApplyDrawState++;
    gfxResourceContainer& res = s->resourceContainer;
    // This may be null; it is handed on as it is, and Draw by group index later tests for a
    // current pipeline.
    pipeline* pip = res.pipelinePool.Lookup(drawState.Pipeline);

    // The array is not initialised, and only the first numMeshes entries are written, so the
    // pointer and the count must travel together.
    mesh* meshes[GfxConfig::MaxNumInputMeshes];
    const int numMeshes = lookupLeading(res.meshPool, drawState.Mesh, GfxConfig::MaxNumInputMeshes, meshes);
    s->renderer.applyDrawState(pip, meshes, numMeshes);

    texture* vsTextures[GfxConfig::MaxNumVertexTextures];
    const int numVSTextures = lookupLeading(res.texturePool, drawState.VSTexture, GfxConfig::MaxNumVertexTextures, vsTextures);
    // With no leading texture ids applyTextures is not called for the stage at all, rather than
    // called with a count of zero. The fragment stage below follows the same rule.
    if (numVSTextures > 0) {
        s->renderer.applyTextures(ShaderStage::VS, vsTextures, numVSTextures);
    }
    texture* fsTextures[GfxConfig::MaxNumFragmentTextures];
    const int numFSTextures = lookupLeading(res.texturePool, drawState.FSTexture, GfxConfig::MaxNumFragmentTextures, fsTextures);
    if (numFSTextures > 0) {
        s->renderer.applyTextures(ShaderStage::FS, fsTextures, numFSTextures);
    }
}

//------------------------------------------------------------------------------
void
Gfx::ApplyUniformBlock(ShaderStage::Code stage, int bindSlot, uint32_t /*layoutHash*/, const void* data, int byteSize) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumApplyUniformBlock++;
    // The uniform locations belong to the shader of the current pipeline, so ApplyDrawState has to
    // come first; without a pipeline or shader the call does nothing.
    const pipeline* pip = this->state->renderer.currentPipeline();
    if ((nullptr == pip) || (nullptr == pip->shader)) {
        return;
    }
    // Both values index the mapping table next, so they are checked first. Slots 0 to 3 pass; a
    // slot of 4 returns without an upload.
    if ((stage < 0) || (stage >= ShaderStage::NumShaderStages) || (bindSlot < 0) || (bindSlot >= 4)) {
        return;
    }
    const GLint loc = pip->shader->uniformBlockMappings[stage][bindSlot];
    // GL uses -1 for a uniform location that does not exist, so such a block is skipped.
    if (-1 == loc) {
        return;
    }
    // The count is in vec4 units of 16 bytes: a 64-byte matrix gives 4, while 40 bytes give 2 and
    // the last 8 are not sent, so blocks should be padded to a multiple of 16. The call acts on
    // the program currently in use.
    glUniform4fv(loc, byteSize / 16, static_cast<const GLfloat*>(data));
}

//------------------------------------------------------------------------------
void
Gfx::UpdateVertices(const Id& meshId, const void* data, int numBytes) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumUpdateVertices++;
    mesh* msh = this->state->resourceContainer.meshPool.Lookup(meshId);
    // A skipped update has already been counted in the frame info. UpdateIndices and UpdateTexture
    // behave the same way.
    if (nullptr == msh) {
        Log::Warn("Gfx::UpdateVertices(): mesh is not valid, update skipped\n");
        return;
    }
    this->state->renderer.updateVertices(msh, data, numBytes);
}

void
Gfx::UpdateIndices(const Id& meshId, const void* data, int numBytes) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumUpdateIndices++;
    mesh* msh = this->state->resourceContainer.meshPool.Lookup(meshId);
    if (nullptr == msh) {
        Log::Warn("Gfx::UpdateIndices(): mesh is not valid, update skipped\n");
        return;
    }
    this->state->renderer.updateIndices(msh, data, numBytes);
}

void
Gfx::UpdateTexture(const Id& texId, const void* data, const ImageDataAttrs& attrs) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumUpdateTextures++;
    texture* tex = this->state->resourceContainer.texturePool.Lookup(texId);
    if (nullptr == tex) {
        Log::Warn("Gfx::UpdateTexture(): texture is not valid, update skipped\n");
        return;
    }
    this->state->renderer.updateTexture(tex, data, attrs);
}

//------------------------------------------------------------------------------
void
Gfx::Draw(int primGroupIndex, int numCopies) {
    o_assert_dbg(this->IsValid());
    o_assert_dbg(primGroupIndex >= 0);
    this->state->frameInfo.NumDraw++;
    renderer& r = this->state->renderer;
    // This test must precede the mesh access: the primary mesh is read below without a null check,
    // which relies on the renderer having one whenever it has a pipeline.
    if (nullptr == r.currentPipeline()) {
        return;
    }
    const mesh* msh = r.currentPrimaryMesh();
    // The check repeats the lower bound for the case that the debug assert is compiled out. A mesh
    // with 2 groups accepts 0 and 1; index 2 draws nothing, though the call is counted.
    if ((primGroupIndex < 0) || (primGroupIndex >= msh->numPrimGroups)) {
        return;
    }
    const PrimitiveGroup& group = msh->primGroups[primGroupIndex];
    r.draw(group.BaseElement, group.NumElements, numCopies);
}

void
Gfx::Draw(const PrimitiveGroup& primGroup, int numCopies) {
    o_assert_dbg(this->IsValid());
    this->state->frameInfo.NumDraw++;
    // The caller supplies the element range, so the groups stored in the mesh are not consulted
    // and the range is not compared with them here.
    this->state->renderer.draw(primGroup.BaseElement, primGroup.NumElements, numCopies);
}

//------------------------------------------------------------------------------
void
Gfx::commitFrame(bool present) {
    o_assert_dbg(this->IsValid());
    gfxState* s = this->state;
    s->renderer.commitFrame();
    if (present) {
        s->displayManager.Present();
    }
    // Destruction waits until the renderer has committed and the frame has been presented, so
    // resources released during the frame last to its end. It also runs when presenting is
    // skipped, so offscreen frames release their resources too.
    s->resourceContainer.DestroyPending();
    // The counters are zeroed last and start afresh for the next frame.
    s->frameInfo = GfxFrameInfo();
}

void
Gfx::CommitFrame() {
    this->commitFrame(true);
}

void
Gfx::CommitFrameWithoutPresent() {
    this->commitFrame(false);
}

//------------------------------------------------------------------------------
int32_t
Gfx::FrameIndex() const {
    o_assert_dbg(this->IsValid());
    return this->state->renderer.committedFrames();
}

//------------------------------------------------------------------------------
void
Gfx::ResetStateCache() {
    o_assert_dbg(this->IsValid());
    this->state->renderer.resetStateCache();
}

//------------------------------------------------------------------------------
void
Gfx::ReadPixels(int x, int y, int width, int height, PixelFormat::Code format, void* dst, const Id& passId,
                int colorAttachmentIndex) {
    o_assert_dbg(this->IsValid());
    // The default argument is the invalid id, which finds no pass, so a call without a pass id
    // reads the default framebuffer.
    renderPass* pass = this->state->resourceContainer.renderPassPool.Lookup(passId);
    this->state->renderer.readPixels(x, y, width, height, format, dst, pass, colorAttachmentIndex);
}

void
Gfx::Blit(int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1, const Id& srcPassId,
          const Id& dstPassId) {
    o_assert_dbg(this->IsValid());
    auto& pool = this->state->resourceContainer.renderPassPool;
    // The two ids are looked up independently, so either side can be the default framebuffer: a
    // live source with an invalid destination copies an offscreen pass to it.
    this->state->renderer.blit(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, pool.Lookup(srcPassId),
                               pool.Lookup(dstPassId));
}

} // namespace Oryol
