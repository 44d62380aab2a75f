#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::PassSetup
    @brief setup record of a render pass

    A pass has as many colour attachments as leading attachment slots with
    a valid texture id.
*/
#include <cstdint>
#include <initializer_list>
#include "Gfx/GfxTypes.h"
#include "Resource/Id.h"
#include "Resource/Locator.h"

namespace Oryol {

class PassSetup {
public:
    /// one colour texture in attachment 0, and a depth-stencil texture
    static PassSetup From(const Id& colorTexture, const Id& depthStencilTexture = Id::InvalidId());
    /// the listed colour textures in attachments 0, 1, ... (at most four), and a depth-stencil texture
    static PassSetup From(std::initializer_list<Id> colorTextures, const Id& depthStencilTexture = Id::InvalidId());

    struct ColorAttachment {
        Id Texture;
        uint16_t MipLevel = 0;
        /// cube face, array layer or 3D slice
        uint16_t Slice = 0;
    };

    Oryol::Locator Locator;
    ColorAttachment ColorAttachments[GfxConfig::MaxNumColorAttachments];
    Id DepthStencilTexture;
    PassAction DefaultAction;
};

} // namespace Oryol
