/*
 * Picks the program and the matrix range from the source format, for a quad that turns the planes
 * into RGBA; the factory hands out converters built from its current settings.
 */
#include "ColorConvert/YuvToRgbConverter.h"

#include "ColorConvert/ColorConvertPrograms.h"
#include "Media/TextureFrame.h"

namespace kelrender {

YuvToRgbConverter::YuvToRgbConverter(int32_t format, int32_t colorSpace, bool flip)
    : ColorConverter(format, colorSpace, TextureFrame::RGBA, 0, flip, 0) {}

bool YuvToRgbConverter::IsYuv420p() const {
    return GetSrcFormat() == TextureFrame::YUV420P_VIDEO_RANGE || GetSrcFormat() == TextureFrame::YUV420P_FULL_RANGE;
}

void YuvToRgbConverter::Setup() {
    const bool videoRange =
        GetSrcFormat() == TextureFrame::NV12_VIDEO_RANGE || GetSrcFormat() == TextureFrame::YUV420P_VIDEO_RANGE;
    BuildQuad(IsYuv420p() ? YUV420PToRGBProgram() : NV12ToRGBProgram(), Oryol::Usage::Immutable, videoRange);
}

void YuvToRgbConverter::SetInputTextures(const std::vector<Oryol::Id>& textures) {
    // The smaller count wins: surplus textures are ignored, and missing ones leave their slots as
    // they were. The list order is the slot order.
    const size_t planes = IsYuv420p() ? 3 : 2;
    for (size_t i = 0; i < planes && i < textures.size(); ++i) SetFragmentTexture(int(i), textures[i]);
}

std::shared_ptr<ColorConverter> YuvToRgbConverterFactory::Create() {
    return std::make_shared<YuvToRgbConverter>(format, colorSpace, flip);
}

}  // namespace kelrender
