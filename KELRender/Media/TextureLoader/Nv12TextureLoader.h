// NV12 samples (luma + interleaved chroma) into OpenGLNv12TextureFrames.
#pragma once

#include "Media/TextureLoader/YuvTextureLoader.h"

namespace kelrender {

// Fills in the format-specific hooks of YuvTextureLoader and inherits its constructors. It adds no
// state, so what sets NV12 apart comes out of these four overrides.
class Nv12TextureLoader : public YuvTextureLoader {
public:
    using YuvTextureLoader::YuvTextureLoader;

protected:
    bool Accepts(int format) const override;
    bool IsFullRange(const AVFrame& frame) const override;
    const std::vector<Plane>& Planes() const override;
    std::shared_ptr<OpenGLYuvTextureFrame> MakeFrame(int32_t width, int32_t height, std::vector<uint32_t> textures,
                                                     bool fullRange, int32_t colorSpace) const override;
};

}  // namespace kelrender
