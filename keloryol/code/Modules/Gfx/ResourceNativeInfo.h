#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::ResourceNativeInfo
    @brief the GL names behind a texture or a render pass
*/
#include <cstdint>
#include "Gfx/GfxConfig.h"

namespace Oryol {

class ResourceNativeInfo {
public:
    /// GfxResourceType of the queried id
    uint16_t Type = 0xFFFF;
    /// per colour attachment: {colour texture, resolve framebuffer}
    uint32_t Attachments[GfxConfig::MaxNumColorAttachments][2] = {};
    uint32_t Framebuffer = 0;
    uint32_t NumAttachments = 0;
    bool IsMSAA = false;
    uint32_t Texture = 0;
};

} // namespace Oryol
