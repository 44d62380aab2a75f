// Turns a rendered pass into the pixels of a media sample, in the pixel format the encoder takes.
// Every call runs on the offscreen renderer's thread with its GL context current.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Resource/Id.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace Oryol {
class AppContext;
}
namespace vel {
class MediaSample;
}

namespace kelrender {

class TextureReader {
public:
    // The reader's own preferred output.
    virtual AVPixelFormat GetOutputPixelFormat() const = 0;
    // In preference order.
    virtual std::vector<AVPixelFormat> GetSupportedPixelFormats() const = 0;
    // Fills the sample's frame with the pass's picture, top row first. A sample without a frame, or
    // a frame without a buffer, gets one of the target size.
    virtual bool ReadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                           const Oryol::Id& sourcePass = Oryol::Id::InvalidId()) = 0;
    virtual ~TextureReader() = default;

protected:
    Oryol::AppContext* appContext_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace kelrender
