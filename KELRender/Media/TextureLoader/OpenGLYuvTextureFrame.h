// YUV pictures in GL textures, one texture per plane, made by the NV12 and YUV420P loaders (or
// wrapped around textures made elsewhere). A colour converter turns them into RGB.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Media/TextureFrame.h"

namespace kelrender {

class OpenGLYuvTextureFrame : public TextureFrame {
public:
    // target: GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE; colorSpace: 1 for BT.709, else 2.
    OpenGLYuvTextureFrame(int32_t width, int32_t height, std::vector<uint32_t> textures, bool ownsTextures,
                          uint32_t target, bool fullRange, int32_t colorSpace);
    ~OpenGLYuvTextureFrame() override;

    int32_t GetColorStandard() const override { return colorSpace_; }
    bool IsTextureRectangle() const override;

    const std::vector<uint32_t>& GetTextures() const { return textures_; }
    uint32_t GetTarget() const { return target_; }
    bool IsFullRange() const { return fullRange_; }
    // A sample's range may change without the frame being made again.
    void SetFullRange(bool fullRange) { fullRange_ = fullRange; }

protected:
    // Engine textures wrapping the planes, under the caller's resource label; planes after the first
    // are chroma planes of half the size.
    std::vector<Oryol::Id> WrapPlanes(Oryol::Gfx* gfx, int64_t chromaFormat) const;

private:
    std::vector<uint32_t> textures_;
    bool ownsTextures_;
    uint32_t target_;
    bool fullRange_;
    int32_t colorSpace_;
};

// Luma and interleaved chroma.
class OpenGLNv12TextureFrame : public OpenGLYuvTextureFrame {
public:
    using OpenGLYuvTextureFrame::OpenGLYuvTextureFrame;

    int32_t GetFormat() const override { return IsFullRange() ? NV12_FULL_RANGE : NV12_VIDEO_RANGE; }
    std::shared_ptr<ColorConverter> CreateConverter() override;
    int32_t ConfigConverter(const std::shared_ptr<ColorConverter>& converter) override;
    std::vector<Oryol::Id> WrapPlaneTextures(Oryol::Gfx* gfx) override;
};

// Y, U and V planes.
class OpenGLYuv420pTextureFrame : public OpenGLYuvTextureFrame {
public:
    using OpenGLYuvTextureFrame::OpenGLYuvTextureFrame;

    int32_t GetFormat() const override { return IsFullRange() ? YUV420P_FULL_RANGE : YUV420P_VIDEO_RANGE; }
    std::shared_ptr<ColorConverter> CreateConverter() override;
    int32_t ConfigConverter(const std::shared_ptr<ColorConverter>& converter) override;
    std::vector<Oryol::Id> WrapPlaneTextures(Oryol::Gfx* gfx) override;
};

}  // namespace kelrender
