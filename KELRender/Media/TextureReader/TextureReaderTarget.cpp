/*
 * Owns an RGBA8 texture and a pass that renders into it, and copies a source pass there upside
 * down. Create makes the GL texture itself, then wraps it for Gfx; it has to run before
 * CopyFlipped, since gfx_ and pass_ are set there.
 */
#include "Media/TextureReader/TextureReaderTarget.h"

#include "Gfx/Gfx.h"
#include "Gfx/private/gl/glLoader.h"

namespace kelrender {

void TextureReaderTarget::Create(Oryol::Gfx* gfx, int width, int height) {
    Release();
    gfx_ = gfx;
    width_ = width;
    height_ = height;
    GLint previous = 0;
    // The caller's texture binding is saved here and put back after the upload.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    texture_ = texture;

    gfx->PushResourceLabel();
    Oryol::TextureSetup setup =
        Oryol::TextureSetup::FromNativeTexture(width, height, 1, Oryol::TextureType::Texture2D,
                                               Oryol::PixelFormat::RGBA8, Oryol::Usage::Immutable, intptr_t(texture));
    setup.IsRenderTarget = true;
    const Oryol::Id colour = gfx->CreateTexture(setup);
    pass_ = gfx->CreatePass(Oryol::PassSetup::From(colour));
    label_ = gfx->PopResourceLabel();
}

void TextureReaderTarget::Release() {
    // The label covers the texture wrapper and the pass; both go before the GL texture they refer
    // to.
    if (gfx_ != nullptr && label_.IsValid()) gfx_->DestroyResources(label_);
    label_ = Oryol::ResourceLabel();
    pass_ = Oryol::Id::InvalidId();
    if (texture_ != 0) {
        GLuint texture = texture_;
        glDeleteTextures(1, &texture);
        texture_ = 0;
    }
}

void TextureReaderTarget::CopyFlipped(const Oryol::Id& sourcePass) const {
    // The second rectangle runs from height_ down to 0, so at height 1080 row 0 lands in row 1079.
    gfx_->Blit(0, 0, width_, height_, 0, height_, width_, 0, sourcePass, pass_);
}

}  // namespace kelrender
