// RGB24 and RGBA samples into OpenGLRgbTextureFrames.
#pragma once

#include "Media/TextureLoader.h"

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
};

}  // namespace kelrender
