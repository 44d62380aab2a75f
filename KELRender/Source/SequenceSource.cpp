#include "Source/SequenceSource.h"

#include "Media/RenderFrameGroup.h"
#include "Media/VideoTexture/VideoTexture.h"

namespace kelrender {
namespace {

// Groups queued at most: bounds decoded frames and textures in flight.
constexpr size_t kQueueCapacity = 2;

}  // namespace

SequenceSource::SequenceSource(int useLoaderThread) : useLoaderThread_(useLoaderThread) {}

SequenceSource::~SequenceSource() = default;

void SequenceSource::QueueSampleGroup(const std::shared_ptr<vel::VideoSampleGroup>& group) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (videoTexture_) videoTexture_->PushSampleGroup(group);
}

void SequenceSource::SetPushMode(int mode) {
    pushMode_ = mode;
    std::lock_guard<std::mutex> lock(mutex_);
    if (videoTexture_) videoTexture_->SetPushMode(mode);
}

void SequenceSource::SetCpuConversion(bool enabled) {
    cpuConversion_ = enabled;
    // Render thread, which alone sets the pointer: no lock, which a producer waiting for room holds.
    if (videoTexture_) videoTexture_->SetCpuConversion(enabled);
}

void SequenceSource::Prepare() {
    auto texture = std::make_shared<VideoTexture>(appContext, useLoaderThread_ != 0, kQueueCapacity);
    texture->SetPushMode(pushMode_);
    texture->SetCpuConversion(cpuConversion_);
    texture->SetKeepsDrawnPicture(keepsDrawnPicture_);
    texture->SetDeferredUpload(deferredUpload_);
    texture->Init();
    std::lock_guard<std::mutex> lock(mutex_);
    videoTexture_ = texture;
}

void SequenceSource::ReleaseResources() {
    frameGroup_.reset();
    // Only this thread sets the pointer, so it reads it without the lock. Stopping first wakes a
    // producer that waits for room while it holds the lock.
    if (!videoTexture_) return;
    videoTexture_->Stop();
    std::shared_ptr<VideoTexture> texture;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        texture.swap(videoTexture_);
    }
    // Destroyed here, on the thread of the context its textures belong to.
}

bool SequenceSource::CheckUpdate() { return videoTexture_ && videoTexture_->PrepareAndCheckUpdate(); }

void SequenceSource::Update() {
    std::shared_ptr<vel::VideoSampleGroup> previous = frameGroup_ ? frameGroup_->GetSampleGroup() : nullptr;
    frameGroup_ = videoTexture_->Update();
    if (listener_) listener_->OnSourceUpdated(this, previous, frameGroup_);
}

}  // namespace kelrender
