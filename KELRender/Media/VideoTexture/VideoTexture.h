// Turns decoded sample groups into texture frames for the render thread: a bounded queue of load
// tasks that producers on any thread fill, a loader (its own thread with a GL context that shares
// objects with the render context, or the render thread itself) that uploads the oldest waiting
// task, and the render thread that takes the oldest loaded one as a render frame group.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Media/RenderFrameGroup.h"
#include "Media/TextureFramePool.h"

namespace Oryol {
class AppContext;
class Gfx;
class OffscreenEnv;
}  // namespace Oryol
namespace vel {
class MediaSample;
class VideoSampleGroup;
}  // namespace vel

namespace kelrender {

class RgbaConvertingTextureLoader;

class VideoTexture {
public:
    struct SampleGroupLoadTask {
        enum State : int32_t { WAITING = 0, LOADING = 1, LOADED = 2 };

        std::shared_ptr<RenderFrameGroup> MakeRenderFrameGroup() const;

        int32_t state = WAITING;
        std::shared_ptr<vel::VideoSampleGroup> sampleGroup;
        // One per sample after loading; empty when loading failed.
        std::vector<std::shared_ptr<TextureFrame>> textureFrames;
    };

    VideoTexture(Oryol::AppContext* appContext, bool useLoaderThread, size_t capacity);
    // Must not run on the loader thread.
    virtual ~VideoTexture();
    VideoTexture(const VideoTexture&) = delete;
    VideoTexture& operator=(const VideoTexture&) = delete;

    // On the render thread; with a loader thread, returns once the thread's context and loaders exist.
    void Init();
    // 0: a full queue drops its oldest waiting group; with none waiting, the new group is held back
    // (replacing one held before) and queued as soon as Update makes room, so the newest group, a
    // paused player's seek target, is always shown. 1: the producer waits for room.
    void SetPushMode(int32_t mode);
    // For consumers that sample every pixel of each picture: on a software rasterizer, 8-bit YUV
    // pictures are converted to RGBA on the CPU, which costs a fraction of the rasterizer's conversion
    // pass. Render thread, before or after Init: pictures loaded from then on take the form asked.
    void SetCpuConversion(bool enabled);
    // Without a loader thread, for a consumer that reads its drawn picture back only after the next
    // one has loaded: two textures take turns, so that the one still being drawn from stays as it
    // is. Before Init.
    void SetKeepsDrawnPicture(bool keep) { keepsDrawnPicture_ = keep; }
    // With CPU conversion, for a consumer that may stitch the decoded picture itself: a converted
    // picture is only noted in its frame, and converted and uploaded when a draw asks for it
    // (UploadPendingPicture). Before Init.
    void SetDeferredUpload(bool defer) { deferredUpload_ = defer; }
    // With a loader thread: after this long without a group to load (a paused player), the pooled
    // textures but those of the group loaded last are freed, unless a queued frame holds them; the
    // next group makes them again. Before Init.
    void SetIdleRelease(std::chrono::milliseconds after) { idleRelease_ = after; }
    // Any thread.
    void PushSampleGroup(const std::shared_ptr<vel::VideoSampleGroup>& group);
    // Render thread: without a loader thread, loads waiting groups until one is loaded. Whether
    // Update has a group to give. Called every tick, it also lets the render context drop what it
    // held of textures the loader freed.
    bool PrepareAndCheckUpdate();
    // Render thread, after PrepareAndCheckUpdate returned true.
    std::shared_ptr<RenderFrameGroup> Update();
    // Wakes every waiter; producers and the loader thread give up.
    void Stop();

protected:
    void CreateLoaders(Oryol::AppContext* context);
    // Empty when a sample does not load. Runs on the loader thread, or on the render thread without one.
    virtual std::vector<std::shared_ptr<TextureFrame>> LoadSampleGroup(
        const std::shared_ptr<vel::VideoSampleGroup>& group);
    std::vector<std::shared_ptr<TextureFrame>> LoadTextureFrames(
        const std::vector<std::shared_ptr<vel::MediaSample>>& samples);
    Oryol::Gfx* gfx() const;

private:
    void LoaderLoop(std::promise<void>* started);
    // Under the lock: takes the loaded frames back into the task and moves it on.
    void FinishLoad(const std::shared_ptr<SampleGroupLoadTask>& task,
                    std::vector<std::shared_ptr<TextureFrame>>&& frames);
    // Under the lock: queues the held-back group when there is room.
    void QueueHeldBack();
    size_t QueuedCount() const { return loadedFrameQueue_.size() + loadingFrameQueue_.size(); }

    std::atomic<bool> stopped_{false};
    // Set by the loader thread when it freed pooled textures.
    std::atomic<bool> releasedOnLoader_{false};
    std::list<std::shared_ptr<SampleGroupLoadTask>> loadedFrameQueue_;
    std::list<std::shared_ptr<SampleGroupLoadTask>> loadingFrameQueue_;
    // Mode 0's newest group, when every queued task was loading or loaded; loading it earlier
    // would reuse the textures of a frame still queued or shown.
    std::shared_ptr<SampleGroupLoadTask> heldBack_;
    int32_t pushMode_ = 0;
    std::atomic<bool> cpuConversion_{false};
    // Set up on a software rasterizer only; it follows cpuConversion_.
    std::shared_ptr<RgbaConvertingTextureLoader> converter_;
    std::mutex mutex_;
    std::condition_variable condition_;
    const size_t capacity_;
    const bool useLoaderThread_;
    bool keepsDrawnPicture_ = false;
    bool deferredUpload_ = false;
    std::chrono::milliseconds idleRelease_{2000};
    std::thread loaderThread_;
    TextureFramePool::Loaders loaders_;
    std::unique_ptr<TextureFramePool> framePool_;
    std::unique_ptr<Oryol::OffscreenEnv> loaderEnvironment_;
    Oryol::AppContext* appContext_;
};

}  // namespace kelrender
