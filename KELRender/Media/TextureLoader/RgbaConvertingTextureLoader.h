// 8-bit YUV420P and NV12 samples converted to RGBA on the CPU and uploaded as OpenGLRgbTextureFrames:
// for a software rasterizer feeding a consumer that samples every pixel of the picture (a full-size
// flat stitch), where the GPU converter's pass costs about ten times the CPU's work for the same
// texels. The maths is the converter's: its matrix on each luma texel and the chroma texel at half
// its position (clamped at the edge of chroma planes of half the size rounded down), clamped and
// rounded once into 8 bits, so the picture is the converted one to within a level.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "Media/TextureLoader/RgbTextureLoader.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace kelrender {

// Its frames are the RGB loader's, reused as it reuses them.
class RgbaConvertingTextureLoader : public RgbTextureLoader {
public:
    using RgbTextureLoader::RgbTextureLoader;

    // Any thread; a disabled loader takes no sample, so the ones after it load them.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // Loading only notes the sample in the frame; UploadPendingPicture converts and uploads it.
    void SetDefersUpload(bool defer) { defers_ = defer; }

    bool CanLoad(const std::shared_ptr<vel::MediaSample>& sample) override;
    std::shared_ptr<TextureFrame> CreateTextureFrame(const std::shared_ptr<vel::MediaSample>& sample) override;
    bool LoadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                   const std::shared_ptr<TextureFrame>& frame) override;

    // An 8-bit YUV420P, YUVJ420P or NV12 picture that ConvertRows takes.
    static bool Converts(const AVFrame& picture);
    // Rows [row, row + rows) of the picture as RGBA into dst, rows dstStride bytes apart.
    static void ConvertRows(const AVFrame& picture, int row, int rows, uint8_t* dst, int dstStride);
    // Converts the picture into the frame's texture, through a ring of a few bands of RGBA rows that
    // the conversion threads fill while GL uploads the ones before. False when it does not fit.
    static bool Upload(const AVFrame& picture, OpenGLRgbTextureFrame& target, std::vector<uint8_t>& ring);

private:
    std::vector<uint8_t> ring_;
    std::atomic<bool> enabled_{true};
    bool defers_ = false;
};

// On the frame's GL context: uploads the picture a deferring loader left in the frame, through the
// caller's ring (kept from one picture to the next), and lets the picture go. True when the texture
// holds its picture.
bool UploadPendingPicture(OpenGLRgbTextureFrame& frame, std::vector<uint8_t>& ring);

// For tests: the deferred uploads of the pictures it answers true for fail; empty clears it.
void SetDeferredUploadFailureForTesting(std::function<bool(const AVFrame&)> fails);

}  // namespace kelrender
