// YUV420P and YUVJ420P samples (three planes) into OpenGLYuv420pTextureFrames.
#pragma once

#include "Media/TextureLoader/YuvTextureLoader.h"

namespace kelrender {

class Yuv420pTextureLoader : public YuvTextureLoader {
public:
    using YuvTextureLoader::YuvTextureLoader;

protected:
    bool Accepts(int format) const override;
    // YUVJ420P, or YUV420P marked JPEG range (how several decoders report full range).
    bool IsFullRange(const AVFrame& frame) const override;
    const std::vector<Plane>& Planes() const override;
    std::shared_ptr<OpenGLYuvTextureFrame> MakeFrame(int32_t width, int32_t height, std::vector<uint32_t> textures,
                                                     bool fullRange, int32_t colorSpace) const override;
};

}  // namespace kelrender
