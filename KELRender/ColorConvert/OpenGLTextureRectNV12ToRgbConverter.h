// Converts NV12 frames held in rectangle textures, which are addressed in texels: the quad's
// texture coordinates span the frame's luma size.
#pragma once

#include <memory>
#include <vector>

#include "ColorConvert/ColorConverter.h"

namespace kelrender {

class OpenGLTextureRectNV12ToRgbConverter : public ColorConverter {
public:
    OpenGLTextureRectNV12ToRgbConverter(int32_t format, int32_t colorSpace);

    // Y and UV, not owned; width and height of the luma plane in texels.
    void SetInputTextures(const std::vector<Oryol::Id>& textures, int32_t width, int32_t height);

protected:
    void Setup() override;

private:
    int32_t quadWidth_ = 1;
    int32_t quadHeight_ = 1;
};

class OpenGLTextureRectNV12ToRgbConverterFactory {
public:
    OpenGLTextureRectNV12ToRgbConverterFactory(int32_t format, int32_t colorSpace)
        : format(format), colorSpace(colorSpace) {}
    virtual ~OpenGLTextureRectNV12ToRgbConverterFactory() = default;
    virtual std::shared_ptr<ColorConverter> Create();

    int32_t format;
    int32_t colorSpace;
};

}  // namespace kelrender
