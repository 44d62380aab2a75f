/*
 * Frees the old texture before making its successor, and brackets the creation with a resource
 * label so that one destroy call can release it later.
 */
#include "Filters/LabelledTexture.h"

#include "Gfx/Gfx.h"

namespace kelrender {

Oryol::Id LabelledTexture::Replace(Oryol::Gfx* gfx, const std::function<Oryol::Id()>& make) {
    Release();
    gfx->PushResourceLabel();
    const Oryol::Id texture = make();
    label_ = gfx->PopResourceLabel();
    gfx_ = gfx;
    return texture;
}

void LabelledTexture::Release() {
    if (label_.IsValid() && gfx_ != nullptr) gfx_->DestroyResources(label_);
    label_ = Oryol::ResourceLabel();
    gfx_ = nullptr;
}

}  // namespace kelrender
