// Still images onto the GPU: decode an asset's file into a new engine texture, reload a texture's
// pixels from its file, and mirror a pixel buffer vertically.
#pragma once

#include <cstdint>

#include "Gfx/GfxTypes.h"
#include "Gfx/TextureSetup.h"
#include "Resource/Id.h"

namespace Oryol {
class AppContext;
}

namespace kelrender {

class Asset;

enum ReverseUpAndDown : int32_t {
    // Last row first.
    REVERSE = 0,
    // Top row first, as decoded.
    KEEP = 1,
};

// The hint gives the colour format (RGB8 or RGBA8) and the sampler state; outSetup receives the
// setup the texture was made with. The invalid id when the file cannot be read or decoded, is
// larger than the GPU takes, or the engine refuses the texture.
Oryol::Id CreateTexture(Oryol::AppContext* appContext, const Oryol::TextureSetup& hint, Asset& asset,
                        Oryol::TextureSetup& outSetup, ReverseUpAndDown reverse);

// Replaces the pixels of an RGB8 texture of textureSetup's size with the asset's file, read again.
// Uploads nothing when the file does not decode to exactly that size.
void UpdateTextureContent(Oryol::AppContext* appContext, const Oryol::Id& texture,
                          const Oryol::TextureSetup& textureSetup, Asset& asset, ReverseUpAndDown reverse);

void ReverseRgbImage(uint8_t* pixels, int width, int height, Oryol::PixelFormat::Code format);

}  // namespace kelrender
