#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::RenderPassPool
    @brief keeps released off-screen render passes for reuse

    A pass is an RGBA8 colour render target with linear filtering and its
    render pass, created under a label of its own; a pass with depth uses the
    texture's own depth buffer as its depth attachment. Acquire hands out the
    oldest released pass of the same size, depth format and sample count, or
    creates one (evicting the oldest released pass when the pool is full).
    Passes still held by users are not tracked: the pool destroys only what
    was released to it. Render thread only.
*/
#include <cstddef>
#include <list>
#include "Gfx/PassSetup.h"
#include "Gfx/TextureSetup.h"
#include "Resource/Id.h"
#include "Resource/ResourceLabel.h"

namespace Oryol {

class AppContext;
class Gfx;

class RenderPassPool {
public:
    struct PassInfo {
        Id pass;
        TextureSetup textureSetup;
        PassSetup passSetup;
        /// texture and pass belong to this label (invalid: none)
        ResourceLabel resourceLabel;
    };

    RenderPassPool(AppContext* context, size_t capacity);
    ~RenderPassPool();
    RenderPassPool(const RenderPassPool&) = delete;
    RenderPassPool& operator=(const RenderPassPool&) = delete;

    /// a pass of this kind, reused or new; the caller holds it until Release
    PassInfo Acquire(int width, int height, bool withDepth, bool multisample);
    /// give a pass back to the pool
    void Release(const PassInfo& info);
    /// destroy the resources of every pooled pass and empty the pool
    void DestroyAll();

    /// number of released passes waiting in the pool
    size_t NumPooled() const { return this->passes_.size(); }

private:
    Gfx* gfx() const;

    AppContext* appContext_ = nullptr;
    size_t capacity_ = 0;
    std::list<PassInfo> passes_;
};

} // namespace Oryol
