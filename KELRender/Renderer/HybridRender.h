// The render host of the interactive preview: one render loop on the engine application's render
// thread that joins a frame source, a root render model and a renderer drawing into the window,
// routes the window's input to the model's interaction areas, tells its owner about the loop's
// life cycle, and takes snapshots and recordings of what it draws.
//
// Owner thread: construction, callbacks, source and root model before Start, Start, Pause,
// StopAndReset, StopMainLoop. After Start the source, the root model and the renderer belong to
// the render thread; SnapShot may come from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/App.h"
#include "Engine/Control/InteractionDispatcher.h"
#include "Renderer/HybridRenderCapturer.h"
#include "Renderer/Renderer.h"

namespace kelrender {

class Source;

class HybridRender : public Oryol::App {
public:
    enum NotifyType {
        INITED = 1,
        PRE_CLEANUP = 2,
        SOURCE_PREPARED = 10,
        SOURCE_EOS = 11,
        SOURCE_DESTROY = 12,
        RENDERMODEL_CREATED = 20,
        RENDERMODEL_DESTROYED = 21,
    };
    struct State {};
    using NotifyCallback = std::function<void(NotifyType, int, int, const State&)>;

    static const char* NotifyTypeName(int type);

    // Starts the render thread at once; its Init waits until a widget provides the display.
    HybridRender();
    explicit HybridRender(const Oryol::Ptr<Oryol::PlatformData>& platformData);
    // StopMainLoop must have run.
    ~HybridRender() override;

    void SetNotifyCallback(const NotifyCallback& callback);
    // Render thread, once per drawn frame before drawing.
    void SetPreRenderCallback(const std::function<void()>& callback);

    void SetSource(const std::shared_ptr<Source>& source);
    std::shared_ptr<Source> GetSource() const { return source_; }
    std::shared_ptr<RenderModel> GetRootRenderModel() const;
    // While stopped, or on the render thread.
    void SetRootRenderModel(const std::shared_ptr<RenderModel>& model);

    void Start();
    void Pause();
    // Waits until the render thread has released the model, the source and the renderer.
    void StopAndReset();
    void StopMainLoop() override;

    void SetInteractionEnabled(bool enabled) { interactionEnabled_ = enabled; }
    bool IsInteractionEnabled() const { return interactionEnabled_; }

    // A closure that changes the picture asks for it with RequestRedraw.
    void PostTask(std::function<void()> task, int delayMs = 0);
    // Runs the closure on the render thread once the loop has been set up (at once when it has).
    void PostAfterInit(std::function<void()> task);

    // Any thread: the next tick draws, for a change only the pre-render callback applies. A tick
    // draws only when something changed: a new frame, another model or source, a request, the
    // framebuffer size, the sphere camera's pose or a capture.
    void RequestRedraw() { redrawRequested_ = true; }
    // Since construction: ticks run while started, frames drawn and committed, new source frames
    // taken up, and the draws that showed a source frame.
    uint64_t GetTickCount() const { return ticks_; }
    uint64_t GetDrawCount() const { return draws_; }
    uint64_t GetSourceFrameCount() const { return sourceFrames_; }
    uint64_t GetPictureCount() const { return pictures_; }

    // The capture happens on the next drawn frame; one capturer at a time.
    void SnapShot(const CaptureOptions& options);
    // Render thread only.
    void StartRecording(const CaptureOptions& options);
    void StopRecording();

    Oryol::AppState::Code OnInit() override;
    Oryol::AppState::Code OnRunning() override;
    Oryol::AppState::Code OnCleanup() override;

private:
    void Construct();
    void Notify(NotifyType type);
    void PrepareSource();
    void ReleaseSource();
    void InitRootRenderModel();
    void ReleaseRootRenderModel();
    void HandOverFrameGroup();
    glm::vec4 FramebufferRect() const;
    // What of the picture the frame step cannot see change otherwise: the cameras' poses.
    void ViewSignature(const std::shared_ptr<RenderModel>& model, std::vector<float>* out) const;
    std::string Address() const;

    NotifyCallback notifyCallback_;
    std::function<void()> preRenderCallback_;
    std::mutex mutex_;
    std::unique_ptr<HybridRenderCapturer> capturer_;
    int windowWidth_ = 800;
    int windowHeight_ = 600;
    std::string windowTitle_;
    std::atomic<int> runState_{1};
    bool running_ = false;
    bool rendererReady_ = false;
    std::shared_ptr<Source> source_;
    std::unique_ptr<Renderer> renderer_;
    std::shared_ptr<RenderModel> rootRenderModel_;
    Oryol::InteractionDispatcher dispatcher_;
    std::atomic<bool> interactionEnabled_{true};
    bool refeed_ = false;
    std::atomic<bool> redrawRequested_{false};
    bool drawnOnce_ = false;
    glm::vec4 drawnViewport_{0.0f};
    // Compared only, never used: what the last drawn frame drew.
    const RenderModel* drawnModel_ = nullptr;
    const Source* drawnSource_ = nullptr;
    std::vector<float> drawnView_;
    std::vector<float> view_;
    std::atomic<uint64_t> ticks_{0};
    std::atomic<uint64_t> draws_{0};
    std::atomic<uint64_t> sourceFrames_{0};
    std::atomic<uint64_t> pictures_{0};
};

}  // namespace kelrender
