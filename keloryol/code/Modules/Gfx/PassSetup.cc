//------------------------------------------------------------------------------
//  PassSetup.cc
//------------------------------------------------------------------------------
#include "Gfx/PassSetup.h"

namespace Oryol {

//------------------------------------------------------------------------------
PassSetup
PassSetup::From(const Id& colorTexture, const Id& depthStencilTexture) {
    PassSetup setup;
    // Mip level and slice stay 0 and the remaining slots keep their default ids. A caller who
    // renders to another level or slice sets it afterwards.
    setup.ColorAttachments[0].Texture = colorTexture;
    setup.DepthStencilTexture = depthStencilTexture;
    return setup;
}

//------------------------------------------------------------------------------
PassSetup
PassSetup::From(std::initializer_list<Id> colorTextures, const Id& depthStencilTexture) {
    PassSetup setup;
    int i = 0;
    for (const Id& tex : colorTextures) {
        // Surplus textures are dropped without an error: with four slots, a fifth id meets i == 4
        // and ends the loop.
        if (i >= GfxConfig::MaxNumColorAttachments) {
            break;
        }
        setup.ColorAttachments[i++].Texture = tex;
    }
    setup.DepthStencilTexture = depthStencilTexture;
    return setup;
}

} // namespace Oryol
