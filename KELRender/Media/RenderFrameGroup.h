// The render frames of one moment: one per lens file, then any transition-clip frames, with the
// sample group they were decoded from.
#pragma once

#include <memory>
#include <vector>

#include "Media/RenderFrame.h"
#include "Resource/Id.h"

namespace vel {
class VideoSampleGroup;
}

namespace kelrender {

class RenderFrameGroup {
public:
    RenderFrameGroup(const std::shared_ptr<vel::VideoSampleGroup>& sampleGroup,
                     const std::vector<std::shared_ptr<RenderFrame>>& frames);

    const std::shared_ptr<vel::VideoSampleGroup>& GetSampleGroup() const { return sampleGroup_; }
    const std::vector<std::shared_ptr<RenderFrame>>& GetFrames() const { return frames_; }
    // The first frame's time; 0 without frames or when the first frame has no metadata.
    double GetTimestamp() const;
    // Replaces the frames by their RGB forms and marks the group converted.
    void SetFrames(const std::vector<std::shared_ptr<RenderFrame>>& frames);
    bool IsConverted() const { return converted_; }
    // One RGB frame per frame; an empty frame where a frame is missing or not RGB yet.
    std::vector<std::shared_ptr<RgbTextureFrame>> GetTextureFrames() const;
    // One id per frame; invalid where a frame is not RGB.
    std::vector<Oryol::Id> GetTextureIds() const;

private:
    std::shared_ptr<vel::VideoSampleGroup> sampleGroup_;
    std::vector<std::shared_ptr<RenderFrame>> frames_;
    bool converted_ = false;
};

}  // namespace kelrender
