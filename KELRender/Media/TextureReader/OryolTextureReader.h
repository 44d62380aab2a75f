// The reader that always works: reads the pass back as RGBA and converts on the CPU with libyuv,
// reading GL's bottom-up rows in place rather than copying the pass upside down first.
#pragma once

#include "Media/TextureReader/TextureReader.h"
#include "Media/TextureReader/TextureReaderTarget.h"

struct AVFrame;

namespace kelrender {

class OryolTextureReader : public TextureReader {
public:
    void Init(Oryol::AppContext* context, int32_t width, int32_t height);

    AVPixelFormat GetOutputPixelFormat() const override { return AV_PIX_FMT_YUV420P; }
    std::vector<AVPixelFormat> GetSupportedPixelFormats() const override;
    bool ReadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                   const Oryol::Id& sourcePass = Oryol::Id::InvalidId()) override;

    // Rows row .. row + rows of the frame from RGBA rows starting at src, srcStride apart (negative:
    // bottom-up); row is even. planar: the scratch planes of a full-range NV12 frame, else null.
    static void ConvertBand(const uint8_t* src, int srcStride, const AVFrame& frame, const AVFrame* planar, int row,
                            int rows);

private:
    // A scratch frame of this size, made on first use and kept: a 4K picture's worth of fresh pages
    // costs more than the conversion.
    static AVFrame* Scratch(std::shared_ptr<AVFrame>& frame, AVPixelFormat format, int width, int height,
                            int alignment);
    // The flipped copy of the default framebuffer, made on first use; false when it cannot be made.
    bool FlipTarget();

    Oryol::Gfx* gfx_ = nullptr;
    TextureReaderTarget target_;
    std::shared_ptr<AVFrame> rgba_;
    std::shared_ptr<AVFrame> planar_;
};

// Helpers the readers share.
// A frame of this format and size with its buffer (alignment as av_frame_get_buffer takes it), or
// null when allocation fails.
std::shared_ptr<AVFrame> AllocVideoFrame(AVPixelFormat format, int width, int height, int alignment);
// Gives a frame without buffer the size and a buffer; false when allocation fails. A frame with a
// buffer must already have this size.
bool EnsureFrameBuffer(AVFrame* frame, int width, int height);

}  // namespace kelrender
