// Uploads decoded samples of the pixel formats it accepts into texture frames of its own kind.
#pragma once

#include <memory>

#include "Media/TextureFrame.h"

namespace Oryol {
class AppContext;
}
namespace vel {
class MediaSample;
}

namespace kelrender {

class TextureLoader;

// One frame of a pool slot with the loader that made it; both empty for a sample nobody loads.
struct TextureFrameEntry {
    std::shared_ptr<TextureFrame> frame;
    std::shared_ptr<TextureLoader> loader;
};

class TextureLoader {
public:
    explicit TextureLoader(Oryol::AppContext* context) : appContext_(context) {}
    virtual ~TextureLoader() = default;

    // The sample has a frame in one of the loader's formats.
    virtual bool CanLoad(const std::shared_ptr<vel::MediaSample>& sample) = 0;
    // A frame sized for the sample, its storage allocated but not filled.
    virtual std::shared_ptr<TextureFrame> CreateTextureFrame(const std::shared_ptr<vel::MediaSample>& sample) = 0;
    // Called for each pool entry before the pool drops it.
    virtual void ReleaseTextureFrame(const TextureFrameEntry& entry) {}
    // A frame made earlier still fits the sample.
    virtual bool CanReuse(const std::shared_ptr<TextureFrame>& frame,
                          const std::shared_ptr<vel::MediaSample>& sample) = 0;
    // Uploads the sample's pixels into the frame.
    virtual bool LoadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                           const std::shared_ptr<TextureFrame>& frame) = 0;

    // Frames loaded for another context (a loader thread's) are finished before LoadFrame returns,
    // so that the drawing context sees their pixels. The drawing context's own uploads need not
    // wait: GL orders them before its later draws, and waiting would also wait for the draws still
    // running from the picture before.
    void SetLoadsForOtherContext(bool other) { forOtherContext_ = other; }
    bool LoadsForOtherContext() const { return forOtherContext_; }

protected:
    Oryol::AppContext* appContext_;
    bool forOtherContext_ = true;
};

}  // namespace kelrender
