// What the engine and CUDA readers read from: an RGBA8 GL texture of the target size behind an
// engine render pass, into which the source pass is copied upside down, so that GL's bottom-up
// rows come out top row first.
#pragma once

#include <cstdint>

#include "Resource/Id.h"
#include "Resource/ResourceLabel.h"

namespace Oryol {
class Gfx;
}

namespace kelrender {

class TextureReaderTarget {
public:
    TextureReaderTarget() = default;
    ~TextureReaderTarget() { Release(); }
    TextureReaderTarget(const TextureReaderTarget&) = delete;
    TextureReaderTarget& operator=(const TextureReaderTarget&) = delete;

    // Creates texture and pass under a label of their own.
    void Create(Oryol::Gfx* gfx, int width, int height);
    // Deletes the texture and the engine resources; safe to call more than once.
    void Release();
    // Copies the source pass (invalid id: the default framebuffer) into the target, flipped.
    void CopyFlipped(const Oryol::Id& sourcePass) const;

    bool IsValid() const { return texture_ != 0 && pass_.IsValid(); }
    uint32_t GetTexture() const { return texture_; }
    const Oryol::Id& GetPass() const { return pass_; }
    Oryol::Gfx* GetGfx() const { return gfx_; }

private:
    Oryol::Gfx* gfx_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    uint32_t texture_ = 0;
    Oryol::Id pass_ = Oryol::Id::InvalidId();
    Oryol::ResourceLabel label_;
};

}  // namespace kelrender
