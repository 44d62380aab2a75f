// Shows a stream of decoded sample groups: producers on any thread queue groups, a video texture
// uploads them, and each update hands the next loaded group to the render loop and to an optional
// listener.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "Source/Source.h"

namespace vel {
class VideoSampleGroup;
}

namespace kelrender {

class VideoTexture;

class SequenceSource : public Source {
public:
    class UpdateListener {
    public:
        virtual ~UpdateListener() = default;
        // Render thread, inside Update. previous: the sample group of the replaced frame group
        // (empty for the first), still alive while this runs.
        virtual void OnSourceUpdated(Source* source, const std::shared_ptr<vel::VideoSampleGroup>& previous,
                                     const std::shared_ptr<RenderFrameGroup>& group) = 0;
    };

    // useLoaderThread: upload on a thread of the video texture's own (the preview) rather than in
    // CheckUpdate on the render thread (exports, thumbnails).
    explicit SequenceSource(int useLoaderThread);
    ~SequenceSource() override;

    // Any thread; dropped before Prepare and after ReleaseResources.
    void QueueSampleGroup(const std::shared_ptr<vel::VideoSampleGroup>& group);
    void SetUpdateListener(UpdateListener* listener) { listener_ = listener; }
    UpdateListener* GetUpdateListener() const { return listener_; }
    // 0: a full queue replaces a waiting group; 1: the producer waits for room.
    void SetPushMode(int mode);
    // Render thread, before or after Prepare: see VideoTexture::SetCpuConversion.
    void SetCpuConversion(bool enabled);
    // Before Prepare: see VideoTexture::SetDeferredUpload.
    void SetDeferredUpload(bool defer) { deferredUpload_ = defer; }
    // Before Prepare: see VideoTexture::SetKeepsDrawnPicture.
    void SetKeepsDrawnPicture(bool keep) { keepsDrawnPicture_ = keep; }

    void Prepare() override;
    void ReleaseResources() override;
    bool IsEnd() override { return true; }
    bool CheckUpdate() override;
    void Update() override;
    std::shared_ptr<RenderFrameGroup> GetRenderFrameGroup() override { return frameGroup_; }

private:
    std::mutex mutex_;
    UpdateListener* listener_ = nullptr;
    int useLoaderThread_;
    int32_t pushMode_ = 0;
    bool cpuConversion_ = false;
    bool keepsDrawnPicture_ = false;
    bool deferredUpload_ = false;
    std::shared_ptr<VideoTexture> videoTexture_;
    std::shared_ptr<RenderFrameGroup> frameGroup_;
};

}  // namespace kelrender
