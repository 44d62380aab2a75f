/*
 * Holds a picture's plane textures and connects them to a colour converter. CreateConverter picks
 * the converter kind, and ConfigConverter then wraps the planes as engine textures on that
 * converter's own Gfx and sets them as its inputs. The NV12 and YUV420P frames share the wrapping
 * and differ in chroma format, RG8 against R8; NV12 also has a separate path for rectangle
 * textures.
 */
#include "Media/TextureLoader/OpenGLYuvTextureFrame.h"

#include "ColorConvert/OpenGLTextureRectNV12ToRgbConverter.h"
#include "ColorConvert/YuvToRgbConverter.h"
#include "Gfx/Gfx.h"
#include "Media/TextureLoader/GlPlaneUpload.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr uint32_t kGlTextureRectangle = 0x84F5;

int32_t RefuseConverter() {
    LLOG(ERROR) << "converter not match!!";
    return -1;
}

}  // namespace

OpenGLYuvTextureFrame::OpenGLYuvTextureFrame(int32_t width, int32_t height, std::vector<uint32_t> textures,
                                             bool ownsTextures, uint32_t target, bool fullRange, int32_t colorSpace)
    : TextureFrame(width, height),
      textures_(std::move(textures)),
      ownsTextures_(ownsTextures),
      target_(target),
      fullRange_(fullRange),
      colorSpace_(colorSpace) {}

// Textures wrapped from elsewhere are left alone; owned ones need a current GL context here.
OpenGLYuvTextureFrame::~OpenGLYuvTextureFrame() {
    if (ownsTextures_) DeleteTextures(int(textures_.size()), textures_.data());
}

bool OpenGLYuvTextureFrame::IsTextureRectangle() const { return target_ == kGlTextureRectangle; }

// Ids come back in plane order, and each call makes new engine textures over the same GL ones.
// Chroma sizes round down: a 7x5 picture gives a 7x5 luma plane and 3x2 chroma planes.
std::vector<Oryol::Id> OpenGLYuvTextureFrame::WrapPlanes(Oryol::Gfx* gfx, int64_t chromaFormat) const {
    const Oryol::TextureType::Code type =
        IsTextureRectangle() ? Oryol::TextureType::TextureRectangle : Oryol::TextureType::Texture2D;
    std::vector<Oryol::Id> ids;
    for (size_t i = 0; i < textures_.size(); ++i) {
        const bool luma = i == 0;
        const int w = luma ? GetWidth() : GetWidth() / 2;
        const int h = luma ? GetHeight() : GetHeight() / 2;
        const auto format = luma ? Oryol::PixelFormat::R8 : Oryol::PixelFormat::Code(chromaFormat);
        ids.push_back(gfx->CreateTexture(Oryol::TextureSetup::FromNativeTexture(
            w, h, 1, type, format, Oryol::Usage::Stream, intptr_t(textures_[i]))));
    }
    return ids;
}

std::shared_ptr<ColorConverter> OpenGLNv12TextureFrame::CreateConverter() {
    if (IsTextureRectangle())
        return OpenGLTextureRectNV12ToRgbConverterFactory(GetFormat(), GetColorStandard()).Create();
    return YuvToRgbConverterFactory(GetFormat(), GetColorStandard()).Create();
}

// The converter must be of the kind CreateConverter picks for this frame's target. Any other kind,
// or a null pointer, fails the cast and returns -1 before any texture is wrapped; success returns
// 0.
int32_t OpenGLNv12TextureFrame::ConfigConverter(const std::shared_ptr<ColorConverter>& converter) {
    if (IsTextureRectangle()) {
        auto rect = std::dynamic_pointer_cast<OpenGLTextureRectNV12ToRgbConverter>(converter);
        if (!rect) return RefuseConverter();
        // Unlike the 2D path, this one passes the picture size along, as rectangle textures are
        // sampled in texels rather than in 0 to 1 coordinates.
        rect->SetInputTextures(WrapPlanes(rect->GetGfx(), Oryol::PixelFormat::RG8), GetWidth(), GetHeight());
        return 0;
    }
    auto yuv = std::dynamic_pointer_cast<YuvToRgbConverter>(converter);
    if (!yuv) return RefuseConverter();
    yuv->SetInputTextures(WrapPlanes(yuv->GetGfx(), Oryol::PixelFormat::RG8));
    return 0;
}

std::vector<Oryol::Id> OpenGLNv12TextureFrame::WrapPlaneTextures(Oryol::Gfx* gfx) {
    return WrapPlanes(gfx, Oryol::PixelFormat::RG8);
}

std::shared_ptr<ColorConverter> OpenGLYuv420pTextureFrame::CreateConverter() {
    return YuvToRgbConverterFactory(GetFormat(), GetColorStandard()).Create();
}

int32_t OpenGLYuv420pTextureFrame::ConfigConverter(const std::shared_ptr<ColorConverter>& converter) {
    auto yuv = std::dynamic_pointer_cast<YuvToRgbConverter>(converter);
    if (!yuv) return RefuseConverter();
    // U and V are separate single-channel planes here, so three ids are handed over when the frame
    // holds its three textures.
    yuv->SetInputTextures(WrapPlanes(yuv->GetGfx(), Oryol::PixelFormat::R8));
    return 0;
}

std::vector<Oryol::Id> OpenGLYuv420pTextureFrame::WrapPlaneTextures(Oryol::Gfx* gfx) {
    return WrapPlanes(gfx, Oryol::PixelFormat::R8);
}

}  // namespace kelrender
