// RGB24 and RGBA samples into OpenGLRgbTextureFrames.
#pragma once

#include "Media/TextureLoader.h"
#include "Media/TextureLoader/OpenGLRgbTextureFrame.h"

namespace kelrender {

class RgbTextureLoader : public TextureLoader {
public:
    using TextureLoader::TextureLoader;

    bool CanLoad(const std::shared_ptr<vel::MediaSample>& sample) override;
    std::shared_ptr<TextureFrame> CreateTextureFrame(const std::shared_ptr<vel::MediaSample>& sample) override;
    // Any frame of the sample's size, with or without alpha.
    bool CanReuse(const std::shared_ptr<TextureFrame>& frame, const std::shared_ptr<vel::MediaSample>& sample) override;
    bool LoadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                   const std::shared_ptr<TextureFrame>& frame) override;

protected:
    // A frame of the sample's size over a new RGB or RGBA texture, turned as the sample says.
    static std::shared_ptr<OpenGLRgbTextureFrame> CreateFrame(const vel::MediaSample& sample, bool alpha);
};

}  // namespace kelrender
