// Reader kinds of other platforms (pixel buffers, Android surfaces). This platform has neither:
// their Init stores the context and size and refuses, so the chooser moves on.
#pragma once

#include <utility>

#include "Media/TextureReader/TextureReader.h"

namespace kelrender {

// The constructor is protected, so this class only serves as a base; its subclasses differ in
// nothing but the formats they hand to it.
class UnavailableTextureReader : public TextureReader {
public:
    // Nothing is created before the refusal, so a failed call leaves nothing to undo.
    int Init(Oryol::AppContext* context, int32_t width, int32_t height) {
        appContext_ = context;
        width_ = width;
        height_ = height;
        return -2;
    }
    AVPixelFormat GetOutputPixelFormat() const override { return output_; }
    std::vector<AVPixelFormat> GetSupportedPixelFormats() const override { return supported_; }
    // Neither argument is looked at: even a frame in a supported format is refused and stays as it
    // was.
    bool ReadFrame(const std::shared_ptr<vel::MediaSample>&, const Oryol::Id& = Oryol::Id::InvalidId()) override {
        return false;
    }

protected:
    UnavailableTextureReader(AVPixelFormat output, std::vector<AVPixelFormat> supported)
        : output_(output), supported_(std::move(supported)) {}

private:
    AVPixelFormat output_;
    std::vector<AVPixelFormat> supported_;
};

class PixelBufferTextureReader : public UnavailableTextureReader {
public:
    // The format getters answer although no frame can ever be filled, so a listed format does not
    // mean that the reader works; only the result of Init tells that.
    PixelBufferTextureReader()
        : UnavailableTextureReader(AV_PIX_FMT_VIDEOTOOLBOX,
                                   {AV_PIX_FMT_VIDEOTOOLBOX, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P,
                                    AV_PIX_FMT_BGRA, AV_PIX_FMT_RGBA}) {}
};

class AndroidTextureReader : public UnavailableTextureReader {
public:
    // Unlike the pixel buffer kind, the output format here is an ordinary software format, so it
    // cannot be used to recognise an unusable reader.
    AndroidTextureReader()
        : UnavailableTextureReader(AV_PIX_FMT_NV12,
                                   {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_RGBA}) {}
};

}  // namespace kelrender
