#include "Media/VideoTexture/VideoTexture.h"

#include <string>
#include <utility>

#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Core/GLTurn.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gl/glLoader.h"
#include "Media/TextureLoader/CudaNV12TextureLoader.h"
#include "Media/TextureLoader/Nv12TextureLoader.h"
#include "Media/TextureLoader/RgbTextureLoader.h"
#include "Media/TextureLoader/RgbaConvertingTextureLoader.h"
#include "Media/TextureLoader/Yuv420pTextureLoader.h"
#include "editor2/MediaSample.h"
#include "llog/llog.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace kelrender {

namespace {

bool SoftwareRasterizer() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
}

}  // namespace

std::shared_ptr<RenderFrameGroup> VideoTexture::SampleGroupLoadTask::MakeRenderFrameGroup() const {
    std::vector<std::shared_ptr<RenderFrame>> frames;
    const std::vector<std::shared_ptr<vel::MediaSample>> samples =
        sampleGroup ? sampleGroup->GetAllSamples() : std::vector<std::shared_ptr<vel::MediaSample>>();
    frames.reserve(samples.size());
    for (size_t i = 0; i < samples.size() && i < textureFrames.size(); ++i) {
        frames.push_back(std::make_shared<RenderFrame>(samples[i]->GetMeta(), textureFrames[i], nullptr, -1));
    }
    return std::make_shared<RenderFrameGroup>(sampleGroup, frames);
}

VideoTexture::VideoTexture(Oryol::AppContext* appContext, bool useLoaderThread, size_t capacity)
    : capacity_(capacity), useLoaderThread_(useLoaderThread), appContext_(appContext) {}

VideoTexture::~VideoTexture() {
    if (useLoaderThread_) {
        if (!stopped_) Stop();
        // The loader may be waiting for the GL turn that this thread holds.
        const Oryol::GLTurn::Suspended free;
        if (loaderThread_.joinable()) loaderThread_.join();
    }
    loaderEnvironment_.reset();
    framePool_.reset();
    loaders_.clear();
}

void VideoTexture::Init() {
    loaders_.clear();
    if (useLoaderThread_) {
        std::promise<void> started;
        std::future<void> ready = started.get_future();
        loaderThread_ = std::thread(&VideoTexture::LoaderLoop, this, &started);
        // The loader sets up its context in the GL turn, which this thread may hold.
        const Oryol::GLTurn::Suspended free;
        ready.wait();
    } else {
        CreateLoaders(appContext_);
    }
}

void VideoTexture::SetPushMode(int32_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    pushMode_ = mode;
}

void VideoTexture::SetCpuConversion(bool enabled) {
    cpuConversion_ = enabled;
    if (converter_) converter_->SetEnabled(enabled);
}

void VideoTexture::CreateLoaders(Oryol::AppContext* context) {
    loaders_ = {std::make_shared<CudaNV12TextureLoader>(context), std::make_shared<Nv12TextureLoader>(context),
                std::make_shared<Yuv420pTextureLoader>(context), std::make_shared<RgbTextureLoader>(context)};
    // The pool takes the first loader that can load a sample.
    converter_.reset();
    if (SoftwareRasterizer()) {
        converter_ = std::make_shared<RgbaConvertingTextureLoader>(context);
        converter_->SetEnabled(cpuConversion_);
        converter_->SetDefersUpload(deferredUpload_);
        loaders_.insert(loaders_.begin() + 1, converter_);
    }
    for (const auto& loader : loaders_) loader->SetLoadsForOtherContext(useLoaderThread_);
    framePool_.reset();
    framePool_ = std::make_unique<TextureFramePool>(useLoaderThread_ ? capacity_ + 1 : keepsDrawnPicture_ ? 2 : 1,
                                                    loaders_);
}

void VideoTexture::PushSampleGroup(const std::shared_ptr<vel::VideoSampleGroup>& group) {
    if (stopped_) return;
    auto task = std::make_shared<SampleGroupLoadTask>();
    task->sampleGroup = group;

    std::unique_lock<std::mutex> lock(mutex_);
    bool appended = false;
    if (pushMode_ == 0) {
        if (QueuedCount() >= capacity_) {
            for (auto it = loadingFrameQueue_.begin(); it != loadingFrameQueue_.end(); ++it) {
                if ((*it)->state == SampleGroupLoadTask::WAITING) {
                    loadingFrameQueue_.erase(it);
                    loadingFrameQueue_.push_back(task);
                    appended = true;
                    break;
                }
            }
            if (!appended) heldBack_ = task;
        } else {
            loadingFrameQueue_.push_back(task);
            appended = true;
        }
    } else if (pushMode_ == 1) {
        condition_.wait(lock, [this] { return QueuedCount() < capacity_ || stopped_; });
        if (!stopped_ && QueuedCount() < capacity_) {
            loadingFrameQueue_.push_back(task);
            appended = true;
        }
    }
    if (appended) condition_.notify_all();
}

void VideoTexture::FinishLoad(const std::shared_ptr<SampleGroupLoadTask>& task,
                              std::vector<std::shared_ptr<TextureFrame>>&& frames) {
    task->textureFrames = std::move(frames);
    task->state = SampleGroupLoadTask::LOADED;
    LLOG_CHECK(!loadingFrameQueue_.empty());
    LLOG_CHECK(loadingFrameQueue_.front() == task);
    loadingFrameQueue_.pop_front();
    if (task->textureFrames.empty()) {
        QueueHeldBack();
        condition_.notify_all();
        LLOG(INFO) << "drop one sample group because loading failed";
    } else {
        loadedFrameQueue_.push_back(task);
    }
}

void VideoTexture::QueueHeldBack() {
    if (!heldBack_ || QueuedCount() >= capacity_) return;
    loadingFrameQueue_.push_back(std::move(heldBack_));
    heldBack_.reset();
}

bool VideoTexture::PrepareAndCheckUpdate() {
    // The rasterizer keeps the store of a texture deleted on the loader's context while this context
    // still holds a view of it from a draw, and lets such views go when this context flushes.
    if (releasedOnLoader_.exchange(false)) glFlush();
    if (!useLoaderThread_) {
        for (;;) {
            std::shared_ptr<SampleGroupLoadTask> task;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!loadedFrameQueue_.empty() || loadingFrameQueue_.empty()) break;
                task = loadingFrameQueue_.front();
                task->state = SampleGroupLoadTask::LOADING;
            }
            std::vector<std::shared_ptr<TextureFrame>> frames = LoadSampleGroup(task->sampleGroup);
            // The loaders bind and fill textures behind the engine's back.
            gfx()->ResetStateCache();
            std::lock_guard<std::mutex> lock(mutex_);
            FinishLoad(task, std::move(frames));
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return !loadedFrameQueue_.empty();
}

std::shared_ptr<RenderFrameGroup> VideoTexture::Update() {
    std::shared_ptr<SampleGroupLoadTask> task;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        LLOG_CHECK(!loadedFrameQueue_.empty());
        task = loadedFrameQueue_.front();
        loadedFrameQueue_.pop_front();
        QueueHeldBack();
        condition_.notify_all();
    }
    return task->MakeRenderFrameGroup();
}

void VideoTexture::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    heldBack_.reset();
    condition_.notify_all();
}

std::vector<std::shared_ptr<TextureFrame>> VideoTexture::LoadSampleGroup(
    const std::shared_ptr<vel::VideoSampleGroup>& group) {
    const std::vector<std::shared_ptr<vel::MediaSample>> samples =
        group ? group->GetAllSamples() : std::vector<std::shared_ptr<vel::MediaSample>>();
    if (samples.empty()) return {};
    for (const auto& sample : samples) {
        LLOG_CHECK(sample && sample->GetFrame()) << "a sample without a decoded frame";
        CHECK_NE(sample->GetFrame()->format, -1);
    }
    framePool_->FillReleased(samples);
    if (!framePool_->CanReuse(samples)) framePool_->ResetPool(samples);
    std::vector<std::shared_ptr<TextureFrame>> frames = LoadTextureFrames(samples);
    if (!frames.empty()) framePool_->Advance();
    return frames;
}

std::vector<std::shared_ptr<TextureFrame>> VideoTexture::LoadTextureFrames(
    const std::vector<std::shared_ptr<vel::MediaSample>>& samples) {
    std::vector<TextureFrameEntry>& slot = framePool_->GetCurrentSlot();
    std::vector<std::shared_ptr<TextureFrame>> frames;
    frames.reserve(samples.size());
    for (size_t i = 0; i < samples.size() && i < slot.size(); ++i) {
        const TextureFrameEntry& entry = slot[i];
        // A sample no loader takes shows as an empty frame.
        if (entry.loader && !entry.loader->LoadFrame(samples[i], entry.frame)) return {};
        frames.push_back(entry.frame);
    }
    return frames;
}

void VideoTexture::LoaderLoop(std::promise<void>* started) {
    {
        const Oryol::GLTurn turn;
        loaderEnvironment_.reset();
        loaderEnvironment_ = std::make_unique<Oryol::OffscreenEnv>(appContext_);
        if (!loaderEnvironment_->IsValid()) LLOG(ERROR) << "video texture loader has no GL context";
        CreateLoaders(loaderEnvironment_->appContext);
    }
    started->set_value();

    bool pooled = false;
    for (;;) {
        std::shared_ptr<SampleGroupLoadTask> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto work = [this] { return !loadingFrameQueue_.empty() || stopped_; };
            if (pooled && !condition_.wait_for(lock, idleRelease_, work)) {
                lock.unlock();
                {
                    const Oryol::GLTurn turn;
                    if (framePool_) framePool_->ReleaseAllButLast();
                }
                releasedOnLoader_ = true;
                pooled = false;
                continue;
            }
            condition_.wait(lock, work);
            if (stopped_) break;
            task = loadingFrameQueue_.front();
            task->state = SampleGroupLoadTask::LOADING;
        }
        pooled = true;
        // The loaders finish their GL work before returning, so the textures are complete when the
        // render thread sees the task.
        std::vector<std::shared_ptr<TextureFrame>> frames;
        {
            const Oryol::GLTurn turn;
            frames = LoadSampleGroup(task->sampleGroup);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        FinishLoad(task, std::move(frames));
    }
    // The pooled textures belong to this thread's context: free them while it is current.
    const Oryol::GLTurn turn;
    framePool_.reset();
    loaders_.clear();
    loaderEnvironment_.reset();
}

Oryol::Gfx* VideoTexture::gfx() const {
    o_assert(this->appContext_);
    return this->appContext_->GetGfx();
}

}  // namespace kelrender
