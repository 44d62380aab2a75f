/*
 * Converts NV12 rectangle textures, rewriting the quad's texture coordinates in texels whenever
 * the picture size changes.
 */
#include "ColorConvert/OpenGLTextureRectNV12ToRgbConverter.h"

#include <array>

#include "ColorConvert/ColorConvertPrograms.h"
#include "Gfx/Gfx.h"
#include "Media/TextureFrame.h"

namespace kelrender {

OpenGLTextureRectNV12ToRgbConverter::OpenGLTextureRectNV12ToRgbConverter(int32_t format, int32_t colorSpace)
    : ColorConverter(format, colorSpace, TextureFrame::RGBA, 0, false, 1) {}

void OpenGLTextureRectNV12ToRgbConverter::Setup() {
    // A size of 1 x 1 matches the 0 to 1 coordinates that BuildQuad uploads, so any other first
    // size triggers an update.
    quadWidth_ = 1;
    quadHeight_ = 1;
    // The usage is Dynamic because SetInputTextures rewrites the vertices.
    BuildQuad(TextureRectNV12ToRGBProgram(), Oryol::Usage::Dynamic, GetSrcFormat() == TextureFrame::NV12_VIDEO_RANGE);
}

void OpenGLTextureRectNV12ToRgbConverter::SetInputTextures(const std::vector<Oryol::Id>& textures, int32_t width,
                                                           int32_t height) {
    if (width != quadWidth_ || height != quadHeight_) {
        quadWidth_ = width;
        quadHeight_ = height;
        const float w = float(width);
        const float h = float(height);
        // The vertex order is that of the shared strip; for 1920 x 1080 the last corner (1, 1)
        // gets texture coordinates (1920, 1080).
        const std::array<float, 16> quad = {-1, -1, 0, 0, -1, 1, 0, h, 1, -1, w, 0, 1, 1, w, h};
        GetGfx()->UpdateVertices(QuadMesh(), quad.data(), int(sizeof(quad)));
    }
    // Slot 0 takes luma and slot 1 chroma. Further textures are ignored, and a shorter list leaves
    // the remaining slots as they were.
    for (size_t i = 0; i < 2 && i < textures.size(); ++i) SetFragmentTexture(int(i), textures[i]);
}

std::shared_ptr<ColorConverter> OpenGLTextureRectNV12ToRgbConverterFactory::Create() {
    return std::make_shared<OpenGLTextureRectNV12ToRgbConverter>(format, colorSpace);
}

}  // namespace kelrender
