//------------------------------------------------------------------------------
//  RenderPassPool.cc
//------------------------------------------------------------------------------
#include "Engine/Render/RenderPassPool.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Gfx/Gfx.h"

namespace Oryol {

//------------------------------------------------------------------------------
RenderPassPool::RenderPassPool(AppContext* context, size_t capacity) : appContext_(context), capacity_(capacity) {
}

//------------------------------------------------------------------------------
RenderPassPool::~RenderPassPool() {
    // With passes still pooled this needs the context, which must therefore outlive the pool.
    this->DestroyAll();
}

//------------------------------------------------------------------------------
Gfx*
RenderPassPool::gfx() const {
    o_assert(this->appContext_);
    return this->appContext_->GetGfx();
}

//------------------------------------------------------------------------------
RenderPassPool::PassInfo
RenderPassPool::Acquire(int width, int height, bool withDepth, bool multisample) {
    Gfx* g = this->gfx();
    const PixelFormat::Code depthFormat = withDepth ? PixelFormat::DEPTH : PixelFormat::InvalidPixelFormat;
    // Without multisampling support the count falls back to 1, so such a request also matches
    // plain passes of the same size and depth.
    const int sampleCount = (multisample && g->QueryFeature(GfxFeature::MSAARenderTargets)) ? 4 : 1;

    // colour format and filters are the same for every pooled pass
    for (auto it = this->passes_.begin(); it != this->passes_.end(); ++it) {
        const TextureSetup& ts = it->textureSetup;
        if ((ts.Width == width) && (ts.Height == height) && (ts.DepthFormat == depthFormat) && (ts.SampleCount == sampleCount)) {
            PassInfo info = *it;
            // The copy is taken before erase, which ends the life of the element that ts refers
            // to. Leaving the list is what keeps a held pass from being handed out twice.
            this->passes_.erase(it);
            return info;
        }
    }

    // Eviction happens only here, on a miss, and takes one pass. With capacity 1 and two passes
    // released, a miss leaves one in the list.
    if (this->passes_.size() >= this->capacity_) {
        const PassInfo& oldest = this->passes_.front();
        if (oldest.resourceLabel.IsValid()) {
            g->DestroyResources(oldest.resourceLabel);
        }
        // Popped last, since oldest refers into the list. A pass without a valid label is dropped
        // from the list but its resources stay alive.
        this->passes_.pop_front();
    }

    PassInfo info;
    // Texture and pass must both be created between push and pop, so that destroying this one
    // label takes both.
    g->PushResourceLabel();
    info.textureSetup = TextureSetup::RenderTarget2D(width, height, PixelFormat::RGBA8, depthFormat);
    info.textureSetup.Sampler.MinFilter = TextureFilterMode::Linear;
    info.textureSetup.Sampler.MagFilter = TextureFilterMode::Linear;
    info.textureSetup.SampleCount = sampleCount;
    const Id texture = g->CreateTexture(info.textureSetup);
    // The texture's depth renderbuffer reaches the framebuffer only through the
    // pass's depth-stencil texture: without it a pass asked for with depth
    // would draw without a depth buffer.
    info.passSetup = PassSetup::From(texture, withDepth ? texture : Id::InvalidId());
    info.pass = g->CreatePass(info.passSetup);
    info.resourceLabel = g->PopResourceLabel();
    return info;
}

//------------------------------------------------------------------------------
void
RenderPassPool::Release(const PassInfo& info) {
    // Appending here while Acquire searches from the front gives the oldest match first. Release a
    // pass once per Acquire: a second entry would let two callers hold the same pass.
    this->passes_.push_back(info);
}

//------------------------------------------------------------------------------
void
RenderPassPool::DestroyAll() {
    for (const PassInfo& info : this->passes_) {
        if (info.resourceLabel.IsValid()) {
            // The module is fetched inside the loop, so emptying an empty pool needs no context.
            this->gfx()->DestroyResources(info.resourceLabel);
        }
    }
    // Clearing makes a second call, such as the one from the destructor, do nothing.
    this->passes_.clear();
}

} // namespace Oryol
