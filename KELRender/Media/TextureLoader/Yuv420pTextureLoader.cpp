/*
 * Describes planar 4:2:0 pictures to the shared YUV loader, which asks these overrides whether it
 * takes a format, which textures to make and fill, and which frame type holds them.
 */
#include "Media/TextureLoader/Yuv420pTextureLoader.h"

#include "Gfx/private/gl/glLoader.h"

namespace kelrender {

bool Yuv420pTextureLoader::Accepts(int format) const {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

bool Yuv420pTextureLoader::IsFullRange(const AVFrame& frame) const {
    return frame.format == AV_PIX_FMT_YUVJ420P || frame.color_range == AVCOL_RANGE_JPEG;
}

const std::vector<YuvTextureLoader::Plane>& Yuv420pTextureLoader::Planes() const {
    // Entry i describes both picture->data[i] and texture i of the frame, so the order is that of
    // the decoded planes. LoadFrame refuses a frame whose texture count differs from this list.
    static const std::vector<Plane> planes = {
        {GL_R8, GL_RED, 1, false}, {GL_R8, GL_RED, 1, true}, {GL_R8, GL_RED, 1, true}};
    return planes;
}

std::shared_ptr<OpenGLYuvTextureFrame> Yuv420pTextureLoader::MakeFrame(int32_t width, int32_t height,
                                                                       std::vector<uint32_t> textures, bool fullRange,
                                                                       int32_t colorSpace) const {
    return std::make_shared<OpenGLYuv420pTextureFrame>(width, height, std::move(textures), true, GL_TEXTURE_2D,
                                                       fullRange, colorSpace);
}

}  // namespace kelrender
