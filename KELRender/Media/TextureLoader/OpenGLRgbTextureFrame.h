// An RGB or RGBA picture in one GL texture, made by the RGB loader.
#pragma once

#include <cstdint>
#include <memory>

#include "Media/TextureFrame.h"

namespace vel {
class MediaSample;
}

namespace kelrender {

class OpenGLRgbTextureFrame : public RgbTextureFrame {
public:
    OpenGLRgbTextureFrame(int32_t width, int32_t height, bool hasAlpha, uint32_t texture, bool ownsTexture)
        : RgbTextureFrame(width, height, hasAlpha), texture_(texture), ownsTexture_(ownsTexture) {}
    ~OpenGLRgbTextureFrame() override;

    // An engine texture wrapping the GL texture, under the caller's resource label.
    Oryol::Id CreateEngineTexture(Oryol::Gfx* gfx) override;

    uint32_t GetGlTexture() const { return texture_; }

    // The decoded picture that the texture is to hold once a draw needs it; null once uploaded.
    const std::shared_ptr<vel::MediaSample>& GetPendingPicture() const { return pending_; }
    void SetPendingPicture(std::shared_ptr<vel::MediaSample> sample) { pending_ = std::move(sample); }

private:
    std::shared_ptr<vel::MediaSample> pending_;
    uint32_t texture_;
    bool ownsTexture_;
};

}  // namespace kelrender
