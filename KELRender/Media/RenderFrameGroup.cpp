/*
 * Keeps the frames of one moment together and gives the renderer RGB views of them. Both texture
 * getters keep the order and length of the frame list, so index i means the same frame in each
 * result.
 */
#include "Media/RenderFrameGroup.h"

namespace kelrender {

RenderFrameGroup::RenderFrameGroup(const std::shared_ptr<vel::VideoSampleGroup>& sampleGroup,
                                   const std::vector<std::shared_ptr<RenderFrame>>& frames)
    : sampleGroup_(sampleGroup), frames_(frames) {}

double RenderFrameGroup::GetTimestamp() const {
    return frames_.empty() || !frames_.front() ? 0.0 : frames_.front()->GetTimestamp();
}

void RenderFrameGroup::SetFrames(const std::vector<std::shared_ptr<RenderFrame>>& frames) {
    frames_ = frames;
    // Set whatever the list holds, even an empty one, and never cleared again.
    converted_ = true;
}

std::vector<std::shared_ptr<RgbTextureFrame>> RenderFrameGroup::GetTextureFrames() const {
    std::vector<std::shared_ptr<RgbTextureFrame>> result;
    result.reserve(frames_.size());
    for (const std::shared_ptr<RenderFrame>& frame : frames_) {
        const std::shared_ptr<TextureFrame> texture = frame ? frame->GetTextureFrame() : nullptr;
        RgbTextureFrame* rgb = texture ? texture->AsRgb() : nullptr;
        // Shares ownership with the texture frame it belongs to.
        result.push_back(rgb ? std::shared_ptr<RgbTextureFrame>(texture, rgb) : CreateEmptyTextureFrame());
    }
    return result;
}

std::vector<Oryol::Id> RenderFrameGroup::GetTextureIds() const {
    std::vector<Oryol::Id> result;
    result.reserve(frames_.size());
    for (const std::shared_ptr<RenderFrame>& frame : frames_) {
        const std::shared_ptr<TextureFrame> texture = frame ? frame->GetTextureFrame() : nullptr;
        RgbTextureFrame* rgb = texture ? texture->AsRgb() : nullptr;
        // An RGB frame that has no engine texture yet can also give an invalid id here.
        result.push_back(rgb ? rgb->GetTextureId() : Oryol::Id::InvalidId());
    }
    return result;
}

}  // namespace kelrender
