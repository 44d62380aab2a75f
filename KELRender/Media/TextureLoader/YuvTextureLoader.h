// What the NV12 and YUV420P loaders share: a GL texture per plane, chroma planes of half the size
// (rounded down), frames keyed by size and colour space, the range read again at every load.
#pragma once

#include <vector>

#include "Media/TextureLoader.h"
#include "Media/TextureLoader/OpenGLYuvTextureFrame.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace kelrender {

// The decoded picture of a sample, or null.
const AVFrame* SampleFrame(const std::shared_ptr<vel::MediaSample>& sample);
// 1 for BT.709, 2 for any other colour space.
int32_t ColorSpaceCode(const AVFrame& frame);

class YuvTextureLoader : public TextureLoader {
public:
    using TextureLoader::TextureLoader;

    bool CanLoad(const std::shared_ptr<vel::MediaSample>& sample) override;
    std::shared_ptr<TextureFrame> CreateTextureFrame(const std::shared_ptr<vel::MediaSample>& sample) override;
    bool CanReuse(const std::shared_ptr<TextureFrame>& frame, const std::shared_ptr<vel::MediaSample>& sample) override;
    bool LoadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                   const std::shared_ptr<TextureFrame>& frame) override;

protected:
    struct Plane {
        uint32_t internalFormat;
        uint32_t format;
        int bytesPerPixel;
        bool chroma;
    };
    virtual bool Accepts(int format) const = 0;
    virtual bool IsFullRange(const AVFrame& frame) const = 0;
    virtual const std::vector<Plane>& Planes() const = 0;
    virtual std::shared_ptr<OpenGLYuvTextureFrame> MakeFrame(int32_t width, int32_t height,
                                                             std::vector<uint32_t> textures, bool fullRange,
                                                             int32_t colorSpace) const = 0;
};

}  // namespace kelrender
