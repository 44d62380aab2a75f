/*
 * Supplies what the shared YUV loader needs to know about NV12: the formats to take, the colour
 * range, the two plane layouts and the frame type to make.
 */
#include "Media/TextureLoader/Nv12TextureLoader.h"

#include "Gfx/private/gl/glLoader.h"

namespace kelrender {

bool Nv12TextureLoader::Accepts(int format) const {
    return format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_VIDEOTOOLBOX;
}

// An unspecified range counts as video range.
bool Nv12TextureLoader::IsFullRange(const AVFrame& frame) const { return frame.color_range == AVCOL_RANGE_JPEG; }

const std::vector<YuvTextureLoader::Plane>& Nv12TextureLoader::Planes() const {
    // Luma must stay first: OpenGLYuvTextureFrame::WrapPlanes takes index 0 as full size and later
    // planes as half size.
    static const std::vector<Plane> planes = {{GL_R8, GL_RED, 1, false}, {GL_RG8, GL_RG, 2, true}};
    return planes;
}

std::shared_ptr<OpenGLYuvTextureFrame> Nv12TextureLoader::MakeFrame(int32_t width, int32_t height,
                                                                    std::vector<uint32_t> textures, bool fullRange,
                                                                    int32_t colorSpace) const {
    // Passing true makes the frame the owner, so its destructor deletes the textures.
    return std::make_shared<OpenGLNv12TextureFrame>(width, height, std::move(textures), true, GL_TEXTURE_2D, fullRange,
                                                    colorSpace);
}

}  // namespace kelrender
