// One decoded picture held in GPU textures: an RGB texture, or the planes of a YUV picture that
// a colour converter turns into RGB before drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Resource/Id.h"

namespace Oryol {
class Gfx;
}

namespace kelrender {

class ColorConverter;
class RgbTextureFrame;

class TextureFrame {
public:
    // What GetFormat answers.
    enum Format : int32_t {
        NV12_VIDEO_RANGE = 0,
        NV12_FULL_RANGE = 1,
        YUV420P_VIDEO_RANGE = 2,
        YUV420P_FULL_RANGE = 3,
        RGB = 4,
        RGBA = 5,
    };

    TextureFrame(int32_t width, int32_t height) : width_(width), height_(height) {}
    virtual ~TextureFrame() = default;

    virtual int32_t GetFormat() const = 0;
    // 0 for RGB; 1 for a BT.709 YUV picture, 2 for any other colour space.
    virtual int32_t GetColorStandard() const = 0;
    // The planes live in rectangle textures rather than 2D textures.
    virtual bool IsTextureRectangle() const { return false; }
    virtual RgbTextureFrame* AsRgb() { return nullptr; }
    // A converter that draws this frame as RGB; empty when there is nothing to convert.
    virtual std::shared_ptr<ColorConverter> CreateConverter() { return nullptr; }
    // Binds this frame's planes as the converter's inputs.
    virtual int32_t ConfigConverter(const std::shared_ptr<ColorConverter>& converter) = 0;
    // Engine textures over the planes of a YUV frame (Y, then UV or U and V), made under the caller's
    // resource label; empty for a frame without planes of its own.
    virtual std::vector<Oryol::Id> WrapPlaneTextures(Oryol::Gfx* gfx) { return {}; }

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // Display rotation in degrees.
    double GetRotation() const { return rotation_; }
    void SetRotation(double degrees) { rotation_ = degrees; }
    // Rows are stored top row first (decoding order), so the picture must be drawn mirrored.
    bool GetFlipVertical() const { return flipVertical_; }
    void SetFlipVertical(bool flip) { flipVertical_ = flip; }

private:
    int32_t width_;
    int32_t height_;
    double rotation_ = 0.0;
    bool flipVertical_ = false;
};

class RgbTextureFrame : public TextureFrame {
public:
    RgbTextureFrame(int32_t width, int32_t height, bool hasAlpha) : TextureFrame(width, height), hasAlpha_(hasAlpha) {}

    int32_t GetFormat() const override { return hasAlpha_ ? RGBA : RGB; }
    int32_t GetColorStandard() const override { return 0; }
    bool IsTextureRectangle() const override { return false; }
    RgbTextureFrame* AsRgb() override { return this; }
    std::shared_ptr<ColorConverter> CreateConverter() override { return nullptr; }
    // Nothing to convert.
    int32_t ConfigConverter(const std::shared_ptr<ColorConverter>& converter) override { return -1; }

    // The engine texture holding the picture; invalid while it has none.
    virtual Oryol::Id GetTextureId() const { return Oryol::Id::InvalidId(); }
    // An engine texture for the picture, made through gfx where needed (under the caller's label).
    virtual Oryol::Id CreateEngineTexture(Oryol::Gfx* gfx) = 0;

    bool HasAlpha() const { return hasAlpha_; }

private:
    bool hasAlpha_;
};

// A picture already in an engine texture.
class OryolRgbTextureFrame : public RgbTextureFrame {
public:
    OryolRgbTextureFrame(Oryol::Id texture, int32_t width, int32_t height, bool hasAlpha)
        : RgbTextureFrame(width, height, hasAlpha), texture_(texture) {}

    Oryol::Id GetTextureId() const override { return texture_; }
    Oryol::Id CreateEngineTexture(Oryol::Gfx* gfx) override { return texture_; }

private:
    Oryol::Id texture_;
};

// Stands in wherever a frame is missing or not RGB: 0 x 0, no texture.
std::shared_ptr<RgbTextureFrame> CreateEmptyTextureFrame();

}  // namespace kelrender
