/*
 * Runs one render loop that takes frames from a source, hands them to a root model through a
 * renderer and commits the result to the window, or skips the draw when nothing differs from the
 * last one. Start, Pause and StopAndReset don't touch the loop's state directly: they post
 * closures that flip it on the render thread, while runState_ (1 stopped, 2 started, 3 paused)
 * tells callers on other threads what they may do. The renderer, source and model are readied in
 * the first started tick, not in OnInit, so a reset followed by Start builds them anew. The mutex
 * guards only the capturer.
 */
#include "Renderer/HybridRender.h"

#include <future>
#include <sstream>

#include "Core/Core.h"
#include "Core/GLTurn.h"
#include "Gfx/Gfx.h"
#include "Input/Input.h"
#include "RenderModel/CompositeRenderModel.h"
#include "RenderModel/RenderModel.h"
#include "RenderModel/RenderModelGroup.h"
#include "RenderModel/SphereRenderModel.h"
#include "Source/Source.h"
#include "llog/llog.h"

namespace kelrender {

const char* HybridRender::NotifyTypeName(int type) {
    switch (type) {
        case INITED: return "INITED";
        case PRE_CLEANUP: return "PRE_CLEANUP";
        case SOURCE_PREPARED: return "SOURCE_PREPARED";
        case SOURCE_EOS: return "SOURCE_EOS";
        case SOURCE_DESTROY: return "SOURCE_DESTROY";
        case RENDERMODEL_CREATED: return "RENDERMODEL_CREATED";
        case RENDERMODEL_DESTROYED: return "RENDERMODEL_DESTROYED";
        default: return "Unknown";
    }
}

HybridRender::HybridRender() : Oryol::App(), dispatcher_(true, GetAppContext()) { Construct(); }

HybridRender::HybridRender(const Oryol::Ptr<Oryol::PlatformData>& platformData)
    : Oryol::App(platformData), dispatcher_(true, GetAppContext()) {
    Construct();
}

void HybridRender::Construct() {
    // Notify calls the callback without a check, and an empty std::function would throw, so a
    // do-nothing one is in place before the loop starts. SetNotifyCallback keeps this rule by
    // replacing an empty callback with the same stand-by.
    notifyCallback_ = [](NotifyType, int, int, const State&) {};
    StartMainLoop();
    Pause();
}

HybridRender::~HybridRender() {
    if (dispatcher_.IsActive()) dispatcher_.DeActivate();
    rootRenderModel_.reset();
    renderer_.reset();
    source_.reset();
    notifyCallback_ = nullptr;
    preRenderCallback_ = nullptr;
    capturer_.reset();
}

std::string HybridRender::Address() const {
    std::ostringstream out;
    out << static_cast<const void*>(this);
    return out.str();
}

void HybridRender::Notify(NotifyType type) { notifyCallback_(type, 0, 0, State()); }

void HybridRender::SetNotifyCallback(const NotifyCallback& callback) {
    notifyCallback_ = callback ? callback : [](NotifyType, int, int, const State&) {};
}

void HybridRender::SetPreRenderCallback(const std::function<void()>& callback) { preRenderCallback_ = callback; }

// Before the first started tick only the pointer is stored, and OnRunning prepares the source
// later. On the render thread with a ready renderer it is prepared here, and refeed_ makes the
// tick hand the new source's group to the model even if CheckUpdate reports nothing.
void HybridRender::SetSource(const std::shared_ptr<Source>& source) {
    source_ = source;
    if (IsInsideRenderThread() && rendererReady_) {
        PrepareSource();
        refeed_ = true;
    }
}

std::shared_ptr<RenderModel> HybridRender::GetRootRenderModel() const {
    if (runState_ != 1 && !IsInsideRenderThread()) {
        LLOG(WARNING) << "get render model outside render thread after started is not safe";
    }
    return rootRenderModel_;
}

void HybridRender::SetRootRenderModel(const std::shared_ptr<RenderModel>& model) {
    const bool onRenderThread = IsInsideRenderThread();
    // A refused call leaves the present model in place. A paused host (3) refuses as a started one
    // does, since the render thread still owns the model.
    if (runState_ != 1 && !onRenderThread) {
        LLOG(ERROR) << "can't set render model in non-render thread after started";
        return;
    }
    ReleaseRootRenderModel();
    rootRenderModel_ = model;
    if (onRenderThread && rendererReady_) {
        InitRootRenderModel();
        refeed_ = true;
    }
}

void HybridRender::Start() {
    LLOG(INFO) << "Start render: " << Address();
    // Set before the task is posted, so from here on SetRootRenderModel is refused off the render
    // thread, even if the loop hasn't picked the task up yet.
    runState_ = 2;
    PostTask([this] {
        running_ = true;
        UnblockState(Oryol::AppState::Running);
    });
}

void HybridRender::Pause() {
    LLOG(INFO) << "Pause render: " << Address();
    int started = 2;
    // Only 2 turns into 3. From 1 or 3 the exchange fails and nothing is posted, so a stopped host
    // never becomes a paused one.
    if (!runState_.compare_exchange_strong(started, 3)) return;
    PostTask([this] {
        running_ = false;
        BlockState(Oryol::AppState::Running);
    });
}

void HybridRender::StopAndReset() {
    LLOG(INFO) << "Stop and reset render: " << Address() << "...";
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // Capturing the local promise by reference works because this function doesn't return before
    // the task has set it. The source is released but stays in source_, so the next Start prepares
    // it again; the model is dropped and has to be set again.
    PostTask([this, &done] {
        ReleaseRootRenderModel();
        ReleaseSource();
        renderer_.reset();
        rendererReady_ = false;
        BlockState(Oryol::AppState::Running);
        running_ = false;
        done.set_value();
    });
    // The render thread's task runs in the GL turn.
    const Oryol::GLTurn::Suspended free;
    finished.wait();
    // Only after the wait: state 1 lets other threads set a model, which must not happen while the
    // render thread is still releasing the old one.
    runState_ = 1;
    LLOG(INFO) << "Stop and reset render: " << Address() << "complete. ";
}

void HybridRender::StopMainLoop() {
    // The reset goes first because its task needs a loop that still runs; with the loop gone, the
    // wait would not end.
    StopAndReset();
    Oryol::App::StopMainLoop();
}

void HybridRender::PostTask(std::function<void()> task, int delayMs) { core()->PostClosure(std::move(task), delayMs); }

void HybridRender::PostAfterInit(std::function<void()> task) { core()->PostClosureAfterEvent("Init", std::move(task)); }

void HybridRender::SnapShot(const CaptureOptions& options) {
    // OnRunning holds the same mutex while it captures, so a call from another thread waits for
    // that tick. The frame callback runs under it too and must not call SnapShot or StopRecording,
    // as std::mutex can't be locked twice by one thread. A second request is dropped, not queued.
    std::lock_guard<std::mutex> lock(mutex_);
    if (capturer_) {
        LLOG(ERROR) << "There is still a running capturer!";
        return;
    }
    capturer_ = std::make_unique<HybridRenderCapturer>(options);
}

void HybridRender::StartRecording(const CaptureOptions& options) {
    if (!IsInsideRenderThread()) {
        LLOG(ERROR) << "can't StartRecording in non-render thread after started";
        return;
    }
    // A recording differs from a snapshot only in options.frameCount. Its default of 1 ends after
    // one frame; 0 runs until StopRecording.
    SnapShot(options);
}

void HybridRender::StopRecording() {
    if (!IsInsideRenderThread()) {
        LLOG(ERROR) << "can't StopRecording in non-render thread after started";
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    capturer_.reset();
    // The window shows the view again, not the last captured picture.
    redrawRequested_ = true;
}

glm::vec4 HybridRender::FramebufferRect() const {
    const Oryol::DisplayAttrs& attrs = gfx()->DisplayAttrs();
    return glm::vec4(0.0f, 0.0f, float(attrs.FramebufferWidth), float(attrs.FramebufferHeight));
}

Oryol::AppState::Code HybridRender::OnInit() {
    Oryol::GfxSetup setup = Oryol::GfxSetup::WindowMSAA4(windowWidth_, windowHeight_, windowTitle_.c_str());
    // 16-bit depth, no stencil: the models draw no stencil effects.
    setup.DepthFormat = Oryol::PixelFormat::DEPTH;
    gfx()->Setup(setup);
    input()->Setup(GetAppContext());
    dispatcher_ = Oryol::InteractionDispatcher(true, GetAppContext());
    if (interactionEnabled_) {
        if (!dispatcher_.IsActive()) dispatcher_.Activate();
    } else if (dispatcher_.IsActive()) {
        dispatcher_.DeActivate();
    }
    gfx()->Subscribe([this](const Oryol::GfxEvent& event) {
        if (event.Type != Oryol::GfxEvent::DisplayModified) return;
        // The framebuffers were made anew: draw into them.
        redrawRequested_ = true;
        // Until the first started tick there is nothing to adjust: InitRootRenderModel then reads
        // the framebuffer size itself.
        if (!rendererReady_ || !rootRenderModel_) return;
        rootRenderModel_->AdjustInteraction(&dispatcher_,
                                            glm::vec4(0.0f, 0.0f, float(event.DisplayAttrs.FramebufferWidth),
                                                      float(event.DisplayAttrs.FramebufferHeight)),
                                            0);
    });
    // PostAfterInit waits for this event by name, so both strings must stay the same.
    core()->SignalEvent("Init");
    Notify(INITED);
    return Oryol::AppState::Running;
}

void HybridRender::HandOverFrameGroup() {
    renderer_->UpdateFrameGroup(rootRenderModel_, source_ ? source_->GetRenderFrameGroup() : nullptr);
    refeed_ = false;
}

// Appends nine floats for each sphere model with a camera controller, walking composites and
// groups depth first. Two such spheres give 18 floats, so adding or removing one changes the
// length and counts as a difference. Other models add nothing; a change in them needs
// RequestRedraw.
void HybridRender::ViewSignature(const std::shared_ptr<RenderModel>& model, std::vector<float>* out) const {
    if (!model) return;
    if (auto* sphere = dynamic_cast<SphereRenderModel*>(model.get())) {
        const std::shared_ptr<ICameraController>& controller = sphere->GetCameraController();
        if (!controller) return;
        // Orientation and projection are copied under one lock, so the pair belongs to the same
        // camera state.
        controller->Lock();
        const CameraOrientation orientation = controller->GetOrientation();
        const CameraProjection projection = controller->GetProjection();
        controller->Unlock();
        out->insert(out->end(), {orientation.yaw, orientation.pitch, orientation.roll, orientation.distance,
                                 projection.fov, projection.aspect, projection.near, projection.far, projection.zoom});
    } else if (CompositeRenderModel* composite = model->GetComposite()) {
        for (const CompositeRenderModel::Child& child : composite->GetSetup().children) ViewSignature(child.model, out);
    } else if (RenderModelGroup* group = model->AsGroup()) {
        for (const std::shared_ptr<RenderModel>& child : group->GetRenderModels()) ViewSignature(child, out);
    }
}

Oryol::AppState::Code HybridRender::OnRunning() {
    if (!running_) return Oryol::AppState::Running;
    ++ticks_;

    const bool interaction = interactionEnabled_;
    if (interaction && !dispatcher_.IsActive()) {
        dispatcher_.Activate();
    } else if (!interaction && dispatcher_.IsActive()) {
        dispatcher_.DeActivate();
    }

    // Taken before the callback, so a request made after a setting it applies is never lost.
    bool changed = redrawRequested_.exchange(false);
    if (!rendererReady_) {
        renderer_ = std::make_unique<Renderer>();
        renderer_->Init(GetAppContext(), nullptr);
        PrepareSource();
        InitRootRenderModel();
        refeed_ = false;
        rendererReady_ = true;
        // Forces a draw with the new renderer, even when the size, view and pointers equal those
        // of the last frame before a reset.
        drawnOnce_ = false;
    }
    // Without a source the tick ends here: no pre-render callback, no capture and no draw.
    if (!source_) {
        gfx()->CommitFrameWithoutPresent();
        return Oryol::AppState::Running;
    }

    if (source_->CheckUpdate()) {
        source_->Update();
        ++sourceFrames_;
        if (rootRenderModel_) HandOverFrameGroup();
        changed = true;
    } else if (refeed_ && rootRenderModel_) {
        HandOverFrameGroup();
        changed = true;
    }
    // Runs before the tick knows whether it will draw, so camera changes made here still enter the
    // view comparison below. The mutex isn't held yet, so the callback may start or stop a
    // recording.
    if (preRenderCallback_) preRenderCallback_();
    // The callback may have set another model or source, which raises refeed_ again. Handing over
    // now lets this tick draw the new model with a frame.
    if (rootRenderModel_ && refeed_) {
        HandOverFrameGroup();
        changed = true;
    }

    std::lock_guard<std::mutex> lock(mutex_);
    const glm::vec4 viewport = FramebufferRect();
    view_.clear();
    ViewSignature(rootRenderModel_, &view_);
    // A tick with nothing new draws nothing: the shown frame stays as it is. What was dropped
    // meanwhile is still destroyed.
    if (!changed && !capturer_ && drawnOnce_ && viewport == drawnViewport_ && view_ == drawnView_ &&
        rootRenderModel_.get() == drawnModel_ && source_.get() == drawnSource_) {
        gfx()->CommitFrameWithoutPresent();
        return Oryol::AppState::Running;
    }
    // Left to this point because SnapShot may come from any thread, while Init needs the render
    // thread.
    if (capturer_ && !capturer_->IsInitialized()) capturer_->Init(GetAppContext());
    if (capturer_) {
        capturer_->OnRender(viewport, *renderer_, rootRenderModel_);
        if (!capturer_->IsRunning()) {
            capturer_.reset();
            // The window now shows the captured picture. With frameCount 1, this tick captures and
            // the next draws the live view again, even if nothing else changed.
            redrawRequested_ = true;
        }
    } else if (rootRenderModel_) {
        renderer_->Render(viewport, rootRenderModel_);
    } else {
        renderer_->Clear(glm::vec4(0.1f, 0.1f, 0.1f, 1.0f));
    }
    gfx()->CommitFrame();
    // Read again: the draw fits the camera's aspect to the viewport.
    drawnView_.clear();
    ViewSignature(rootRenderModel_, &drawnView_);
    drawnViewport_ = viewport;
    drawnModel_ = rootRenderModel_.get();
    drawnSource_ = source_.get();
    drawnOnce_ = true;
    ++draws_;
    if (rootRenderModel_ && source_->GetRenderFrameGroup()) ++pictures_;
    return Oryol::AppState::Running;
}

Oryol::AppState::Code HybridRender::OnCleanup() {
    // Sent first, while graphics and input are still set up. The capturer goes before
    // gfx()->Discard() because it owns render passes of that context.
    Notify(PRE_CLEANUP);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        capturer_.reset();
    }
    if (dispatcher_.IsActive()) dispatcher_.DeActivate();
    input()->Discard();
    gfx()->Discard();
    return Oryol::App::OnCleanup();
}

void HybridRender::PrepareSource() {
    // Since this also runs for a source never prepared before, the owner gets SOURCE_DESTROY ahead
    // of each SOURCE_PREPARED.
    ReleaseSource();
    if (!source_) return;
    source_->appContext = GetAppContext();
    source_->Prepare();
    Notify(SOURCE_PREPARED);
}

void HybridRender::ReleaseSource() {
    if (!source_) return;
    source_->ReleaseResources();
    Notify(SOURCE_DESTROY);
}

void HybridRender::InitRootRenderModel() {
    if (!rootRenderModel_) return;
    rootRenderModel_->Init(GetAppContext());
    rootRenderModel_->AttachInteraction(&dispatcher_);
    rootRenderModel_->AdjustInteraction(&dispatcher_, FramebufferRect(), 0);
}

void HybridRender::ReleaseRootRenderModel() {
    // Off the render thread the model is only let go, with no detaching and no notification.
    if (rootRenderModel_ && IsInsideRenderThread()) {
        rootRenderModel_->DetachInteraction(&dispatcher_);
        Notify(RENDERMODEL_DESTROYED);
    }
    rootRenderModel_.reset();
}

}  // namespace kelrender
