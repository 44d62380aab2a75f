// A texture frame handed to the renderer, with the metadata of the sample it was decoded from. A
// frame may own the engine resources of one label; they are destroyed when the frame goes.
#pragma once

#include <cstdint>
#include <memory>

#include "Media/TextureFrame.h"

namespace Oryol {
class AppContext;
}

namespace vel {
struct MediaSampleMeta;
}

namespace kelrender {

class RenderFrame {
public:
    // resourceLabel -1: the frame owns no engine resources.
    RenderFrame(const std::shared_ptr<vel::MediaSampleMeta>& meta, const std::shared_ptr<TextureFrame>& textureFrame,
                Oryol::AppContext* context = nullptr, int32_t resourceLabel = -1);
    ~RenderFrame();
    RenderFrame(const RenderFrame&) = delete;
    RenderFrame& operator=(const RenderFrame&) = delete;

    const std::shared_ptr<vel::MediaSampleMeta>& GetMeta() const { return meta_; }
    const std::shared_ptr<TextureFrame>& GetTextureFrame() const { return textureFrame_; }
    // The sample's first timestamp; 0 without metadata.
    double GetTimestamp() const;

private:
    std::shared_ptr<vel::MediaSampleMeta> meta_;
    std::shared_ptr<TextureFrame> textureFrame_;
    Oryol::AppContext* context_;
    int32_t resourceLabel_;
};

}  // namespace kelrender
