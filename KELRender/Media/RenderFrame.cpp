/*
 * Ties engine resources to the lifetime of a frame by destroying those made under its label in the
 * destructor. The context is a plain pointer, so it must outlive each frame that owns a label.
 */
#include "Media/RenderFrame.h"

#include "Core/AppContext.h"
#include "Gfx/Gfx.h"
#include "editor2/MediaSample.h"

namespace kelrender {

RenderFrame::RenderFrame(const std::shared_ptr<vel::MediaSampleMeta>& meta,
                         const std::shared_ptr<TextureFrame>& textureFrame, Oryol::AppContext* context,
                         int32_t resourceLabel)
    : meta_(meta), textureFrame_(textureFrame), context_(context), resourceLabel_(resourceLabel) {}

RenderFrame::~RenderFrame() {
    // This body runs before the members are destroyed, so the label's resources go before this
    // frame's reference to the texture frame.
    if (resourceLabel_ != -1 && context_ != nullptr) {
        Oryol::Gfx* gfx = context_->GetGfx();
        // A module already discarded took the label's resources with it.
        if (gfx != nullptr && gfx->IsValid()) {
            gfx->DestroyResources(Oryol::ResourceLabel(static_cast<uint32_t>(resourceLabel_)));
        }
    }
}

double RenderFrame::GetTimestamp() const { return meta_ ? static_cast<double>(meta_->sourceTimeMs) : 0.0; }

}  // namespace kelrender
