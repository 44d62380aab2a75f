#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Gfx
    @brief the graphics module of one AppContext

    The one entry point for creating graphics resources, running render
    passes, applying draw state and drawing. One per AppContext (made with
    the context through AppContext::SetGfxFactory); every call belongs to the
    render thread of the owning App, or to the thread of an offscreen
    environment. Ids that name no live resource are handled quietly: dead
    passes mean the default framebuffer, a dead pipeline, mesh or texture
    cancels the draw state, updates of dead ids are skipped with a warning.
*/
#include <cstdint>
#include <functional>
#include "Core/Ptr.h"
#include "Gfx/DrawState.h"
#include "Gfx/GfxEvent.h"
#include "Gfx/GfxFrameInfo.h"
#include "Gfx/GfxSetup.h"
#include "Gfx/GfxTypes.h"
#include "Gfx/MeshSetup.h"
#include "Gfx/PassSetup.h"
#include "Gfx/PipelineSetup.h"
#include "Gfx/ResourceNativeInfo.h"
#include "Gfx/ShaderSetup.h"
#include "Gfx/TextureSetup.h"
#include "Resource/Id.h"
#include "Resource/Locator.h"
#include "Resource/ResourceInfo.h"
#include "Resource/ResourceLabel.h"
#include "Resource/ResourceLoader.h"
#include "Resource/ResourcePoolInfo.h"

namespace Oryol {

class AppContext;

namespace _priv {
class gfxState;
}

class Gfx {
public:
    typedef std::function<void(const GfxEvent&)> EventHandler;
    typedef uint32_t EventHandlerId;

    Gfx() {}
    ~Gfx();
    Gfx(const Gfx&) = delete;
    Gfx& operator=(const Gfx&) = delete;

    /// set the module up (on an off-screen setup without a free surface it stays not set up)
    void Setup(const GfxSetup& setup);
    void Discard();
    bool IsValid() const { return nullptr != this->state; }
    /// always false (the Qt display manager never asks to quit)
    bool QuitRequested() const;
    EventHandlerId Subscribe(EventHandler handler);
    void Unsubscribe(EventHandlerId id);
    /// the module state (null while not set up)
    _priv::gfxState* GetState() const { return this->state; }
    const Oryol::DisplayAttrs& DisplayAttrs() const;
    /// attributes of the framebuffer of the pass being drawn
    const Oryol::DisplayAttrs& PassAttrs() const;
    const GfxFrameInfo& FrameInfo() const;
    static bool QueryFeature(GfxFeature::Code feat);
    int QueryFreeSlots(GfxResourceType::Code type) const;
    ResourceInfo QueryResourceInfo(const Id& id) const;
    ResourcePoolInfo QueryPoolInfo(GfxResourceType::Code type) const;
    /// GL names of a live texture or render pass
    ResourceNativeInfo QueryResourceNativeInfo(const Id& id) const;

    Id CreateTexture(const TextureSetup& setup, const void* data = nullptr, int size = 0);
    Id CreateMesh(const MeshSetup& setup, const void* data = nullptr, int size = 0);
    Id CreateShader(const ShaderSetup& setup);
    Id CreatePipeline(const PipelineSetup& setup);
    Id CreatePass(const PassSetup& setup);
    Id LoadResource(const Ptr<ResourceLoader>& loader);
    Id LookupResource(const Locator& locator);
    ResourceLabel PushResourceLabel();
    void PushResourceLabel(const ResourceLabel& label);
    ResourceLabel PopResourceLabel();
    /// unregister the label's resources now, destroy them at the next frame commit
    void DestroyResources(const ResourceLabel& label);

    /// the default framebuffer with the setup's default pass action
    void BeginPass();
    void BeginPass(const PassAction& action);
    /// a render pass with its own default action (a dead id: the default framebuffer and default action)
    void BeginPassById(const Id& passId);
    /// a render pass with this action (a dead id: the default framebuffer)
    void BeginPassById(const Id& passId, const PassAction& action);
    void EndPass();
    void ApplyViewPort(int x, int y, int width, int height, bool originTopLeft = false);
    void ApplyScissorRect(int x, int y, int width, int height, bool originTopLeft = false);
    void ApplyDrawState(const DrawState& drawState);
    /// upload byteSize / 16 vec4 values to the block's uniform (the layout hash is not checked)
    void ApplyUniformBlock(ShaderStage::Code stage, int bindSlot, uint32_t layoutHash, const void* data, int byteSize);
    void UpdateVertices(const Id& meshId, const void* data, int numBytes);
    void UpdateIndices(const Id& meshId, const void* data, int numBytes);
    /// counts committed frames; a buffer takes one update per frame
    int32_t FrameIndex() const;
    void UpdateTexture(const Id& texId, const void* data, const ImageDataAttrs& attrs);
    void Draw(int primGroupIndex = 0, int numCopies = 1);
    void Draw(const PrimitiveGroup& primGroup, int numCopies = 1);
    /// end the frame: renderer commit, present, deferred destruction, counters zeroed
    void CommitFrame();
    /// the same without presenting
    void CommitFrameWithoutPresent();
    /// default GL state and empty caches (after GL calls made outside the module)
    void ResetStateCache();
    /// read pixels of a pass's colour attachment (a dead pass id: the default framebuffer)
    void ReadPixels(int x, int y, int width, int height, PixelFormat::Code format, void* dst, const Id& passId = Id::InvalidId(),
                    int colorAttachmentIndex = 0);
    /// copy a rectangle between passes (a dead pass id stands for the default framebuffer)
    void Blit(int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1, const Id& srcPassId,
              const Id& dstPassId);

    /// the owning context, set when the context makes the module
    AppContext* appContext = nullptr;

private:
    void commitFrame(bool present);

    _priv::gfxState* state = nullptr;
};

} // namespace Oryol
