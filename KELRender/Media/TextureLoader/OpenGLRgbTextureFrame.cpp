/*
 * Deletes the picture's GL texture if the frame owns it, which needs a current GL context, and
 * wraps it for the engine with a pixel format chosen by the frame's alpha flag.
 */
#include "Media/TextureLoader/OpenGLRgbTextureFrame.h"

#include "Gfx/Gfx.h"
#include "Media/TextureLoader/GlPlaneUpload.h"

namespace kelrender {

OpenGLRgbTextureFrame::~OpenGLRgbTextureFrame() {
    if (ownsTexture_) DeleteTextures(1, &texture_);
}

Oryol::Id OpenGLRgbTextureFrame::CreateEngineTexture(Oryol::Gfx* gfx) {
    return gfx->CreateTexture(Oryol::TextureSetup::FromNativeTexture(
        GetWidth(), GetHeight(), 1, Oryol::TextureType::Texture2D,
        HasAlpha() ? Oryol::PixelFormat::RGBA8 : Oryol::PixelFormat::RGB8, Oryol::Usage::Stream, intptr_t(texture_)));
}

}  // namespace kelrender
