// A texture a filter can replace on its own: it lives under a resource label of its own in the
// context it was made in, so replacing it or destroying the filter frees it there, whatever
// context the filter is bound to by then.
#pragma once

#include <functional>

#include "Resource/Id.h"
#include "Resource/ResourceLabel.h"

namespace Oryol {
class Gfx;
}

namespace kelrender {

class LabelledTexture {
public:
    LabelledTexture() = default;
    LabelledTexture(const LabelledTexture&) = delete;
    LabelledTexture& operator=(const LabelledTexture&) = delete;
    ~LabelledTexture() { Release(); }

    // Frees the previous texture, then makes the new one under a fresh label of `gfx`.
    Oryol::Id Replace(Oryol::Gfx* gfx, const std::function<Oryol::Id()>& make);
    // Frees the texture (nothing when there is none).
    void Release();
    bool HasLabel() const { return label_.IsValid(); }

private:
    Oryol::Gfx* gfx_ = nullptr;
    Oryol::ResourceLabel label_;
};

}  // namespace kelrender
