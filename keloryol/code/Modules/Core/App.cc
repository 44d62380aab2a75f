//------------------------------------------------------------------------------
//  App.cc
//------------------------------------------------------------------------------
#include "Core/App.h"
#include "Core/GLTurn.h"
#include "Core/Log.h"
#include "Core/private/qt/qtBridge.h"
#include <chrono>
#include <future>

namespace Oryol {

//------------------------------------------------------------------------------
const char*
AppState::ToString(Code c) {
    // The default branch also catches NoState, so a log line shows it with the same text as
    // InvalidAppState.
    switch (c) {
        case Init:
            return "Init";
        case Running:
            return "Running";
        case Cleanup:
            return "Cleanup";
        case Destroy:
            return "Destroy";
        case Blocked:
            return "Blocked";
        default:
            return "InvalidAppState";
    }
}

//------------------------------------------------------------------------------
App::App() {
    this->appContext = new AppContext();
    Log::Info("create App(no platform data)");
    // The platform data is in place before the bridge is created, so setApp is handed an App whose
    // context is already filled.
    this->appContext->SetPlatformData(Ptr<PlatformData>(new PlatformData()));
    this->bridge = new _priv::qtBridge();
    this->bridge->setApp(this);
}

//------------------------------------------------------------------------------
App::App(const Ptr<PlatformData>& platformData) {
    this->appContext = new AppContext();
    Log::Info("create App");
    this->appContext->SetPlatformData(platformData);
    this->bridge = new _priv::qtBridge();
    Ptr<PlatformData> pd = this->bridge->setApp(this);
    // The bridge address is stored in the platform data that setApp hands back, which lets whoever
    // shares that data find the bridge. A null result skips this.
    if (pd) {
        pd->bridge = this->bridge;
    }
}

//------------------------------------------------------------------------------
App::~App() {
    Log::Info("destruct App\n");
    // Has to come first: the render thread uses the bridge and the context deleted below, and
    // destroying a std::thread that is still joinable ends the process.
    if (this->renderThread.joinable()) {
        // the owner forgot StopMainLoop: never leave a running thread behind
        this->App::StopMainLoop();
    }
    // The bridge holds a pointer to this App, so it is discarded and deleted while the context
    // still exists.
    this->bridge->discard();
    delete this->bridge;
    this->bridge = nullptr;
    delete this->appContext;
    this->appContext = nullptr;
    this->frameInterval.reset();
    this->blockedStates.Clear();
}

//------------------------------------------------------------------------------
Gfx*
App::gfx() const {
    o_assert(this->appContext);
    return this->appContext->GetGfx();
}
Core*
App::core() const {
    o_assert(this->appContext);
    return this->appContext->GetCore();
}
Input*
App::input() const {
    o_assert(this->appContext);
    return this->appContext->GetInput();
}

//------------------------------------------------------------------------------
AppState::Code
App::OnInit() {
    return AppState::Running;
}
// The defaults give each state one frame and then move on. A subclass that wants to keep rendering
// returns Running here until it is done.
AppState::Code
App::OnRunning() {
    return AppState::Cleanup;
}
// The result only lands in pendingState. onFrame sets curState to InvalidAppState itself, so the
// loop ends whatever an override returns.
AppState::Code
App::OnDestroy() {
    return AppState::InvalidAppState;
}

//------------------------------------------------------------------------------
AppState::Code
App::OnCleanup() {
    // Quit wins over restart when both were requested.
    if (this->quitRequested || !this->restartRequested) {
        return AppState::Destroy;
    }
    // Init is blocked before it is returned, so the next onFrame goes to Blocked and stays there
    // until UnblockState(Init) is called.
    this->BlockState(AppState::Init);
    return AppState::Init;
}

//------------------------------------------------------------------------------
void
App::StartMainLoop() {
    o_assert2(!this->renderThread.joinable(), "the render thread is already running");
    std::promise<void> started;
    std::future<void> startedFuture = started.get_future();
    // The thread gets a reference to a promise on this stack frame, so the wait below also keeps
    // that promise in place until the render thread has signalled.
    this->renderThread = std::thread([this, &started] { this->startMainLoopForWindowApp(&started); });
    startedFuture.wait();
}

//------------------------------------------------------------------------------
void
App::startMainLoopForWindowApp(std::promise<void>* started) {
    o_assert(this->appContext);
    this->appContext->GetCore()->Setup();
    Log::Info("=> App::StartMainLoopForWindowApp()\n");
    // onFrame switches only when the pending state differs from the current one. curState starts
    // out as Init, so without this reset the pending Init would not count as a change and its
    // block would not be looked at.
    this->curState = AppState::NoState;
    this->pendingState = AppState::Init;
    this->BlockState(AppState::Init);
    // The interval is in milliseconds: 60 frames per second gives about 16.7. It is armed after
    // the states are set and before the promise is fulfilled, so StartMainLoop returns to a loop
    // that is ready to tick.
    this->frameInterval = this->core()->PostInterval([this] { this->tick(); }, 1000.0 / this->fps.load());
    started->set_value();
    // Blocks until tick calls QuitLoop; only then is the core discarded, on the same thread that
    // set it up.
    this->core()->RunLooper();
    this->core()->Discard();
    Log::Info("<= App::StartMainLoopForWindowApp()\n");
}

//------------------------------------------------------------------------------
void
App::tick() {
    this->bridge->tick();
    // Checked after the bridge's tick, so a frame that finishes Destroy ends the looper in the
    // same tick instead of one interval later.
    if (AppState::InvalidAppState == this->curState) {
        this->core()->QuitLoop();
    }
}

//------------------------------------------------------------------------------
void
App::StopMainLoop() {
    // A thread cannot join itself, so a call from the render thread would never finish.
    o_assert2(!this->IsInsideRenderThread(), "StopMainLoop must not run on the render thread");
    // Covers a loop that was never started and one that was already joined, so a second call does
    // nothing.
    if (!this->renderThread.joinable()) {
        return;
    }
    // The state fields belong to the render thread, so the quit request is posted there instead of
    // being written from this thread. From Running it goes through Cleanup and then Destroy; from
    // other states, Blocked included, it goes straight to Destroy, as there is no running state to
    // clean up.
    this->core()->PostClosure(
        [this] {
        this->quitRequested = true;
        this->pendingState = (AppState::Running == this->curState) ? AppState::Cleanup : AppState::Destroy;
        this->UnblockState(AppState::Init);
        this->tick();
        },
        0);
    // The render thread's last frames take the GL turn.
    const GLTurn::Suspended free;
    // The turn has to be given up before this line. A caller holding it would wait here for a
    // thread that is itself waiting for the turn in onFrame.
    this->renderThread.join();
}

//------------------------------------------------------------------------------
void
App::SetFrameRate(double framesPerSecond) {
    // Runs as a closure because the interval message belongs to the render thread. fps is atomic,
    // so GetFrameRate can read it from another thread meanwhile. At 50 frames per second the new
    // interval is 20 ms.
    this->core()->PostClosure(
        [this, framesPerSecond] {
        this->fps.exchange(framesPerSecond);
        if (this->frameInterval) {
            this->frameInterval->Put("interval", 1000.0 / framesPerSecond);
        }
        },
        0);
}

//------------------------------------------------------------------------------
bool
App::IsInsideRenderThread() const {
    // Before the start and after the join, renderThread has the id of no thread, so the answer is
    // false for every caller.
    return std::this_thread::get_id() == this->renderThread.get_id();
}

//------------------------------------------------------------------------------
void
App::BlockState(AppState::Code state) {
    // Blocks are not counted: blocking a state twice is the same as once, and a single
    // UnblockState lifts it.
    if (!this->blockedStates.Contains(state)) {
        this->blockedStates.Add(state);
    }
}

//------------------------------------------------------------------------------
void
App::UnblockState(AppState::Code state) {
    this->blockedStates.Erase(state);
}

//------------------------------------------------------------------------------
AppState::Code
App::RequestQuit() {
    // Returns the chosen state so that a handler such as OnRunning can return it in turn. onFrame
    // overwrites pendingState with the handler's result, so a handler that returned something else
    // would undo the change made here.
    this->quitRequested = true;
    this->pendingState = (AppState::Running == this->curState) ? AppState::Cleanup : AppState::Destroy;
    return this->pendingState;
}

//------------------------------------------------------------------------------
void
App::RequestRestart() {
    // Restart goes by way of Cleanup, where OnCleanup sees the flag and leads back to Init instead
    // of on to Destroy.
    this->pendingState = AppState::Cleanup;
    this->restartRequested = true;
}

//------------------------------------------------------------------------------
void
App::onFrame() {
    // A handler that returns its own state leaves pending equal to current, so the state repeats
    // without a switch or a log line.
    if ((AppState::InvalidAppState != this->pendingState) && (this->pendingState != this->curState)) {
        if (this->blockedStates.Contains(this->pendingState)) {
            // Logged only on entering Blocked. pendingState is kept, so each later frame tests it
            // again and switches as soon as the block is gone.
            if (AppState::Blocked != this->curState) {
                Log::Info("App::onFrame(): state '%s' is blocked, switching to Blocked state!\n",
                          AppState::ToString(this->pendingState));
                this->curState = AppState::Blocked;
            }
        } else {
            Log::Info("App::onFrame(): Switching to app state '%s'\n", AppState::ToString(this->pendingState));
            this->curState = this->pendingState;
            this->pendingState = AppState::InvalidAppState;
        }
    }
    if (AppState::Blocked == this->curState) {
        // Returns before the GL turn is taken, so a blocked App does not hold up others that need
        // it, and neither run loop is run.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    o_assert(this->appContext);
    // The frame's GL, and whatever the run loops issue, happens inside the process's GL turn.
    const GLTurn turn;
    // Runs before the state handler, and its counterpart after it, both within the same GL turn.
    // The turn is released when the function returns.
    this->core()->PreRunLoop()->Run();
    switch (this->curState) {
        case AppState::Init:
            this->pendingState = this->OnInit();
            break;
        case AppState::Running:
            this->pendingState = this->OnRunning();
            break;
        case AppState::Cleanup:
            this->pendingState = this->OnCleanup();
            break;
        case AppState::Destroy:
            this->pendingState = this->OnDestroy();
            // Set after OnDestroy has run; tick reads this value as the signal to leave the
            // looper.
            this->curState = AppState::InvalidAppState;
            break;
        default:
            Log::Warn("App::onFrame(): UNHANDLED APP STATE '%s'!\n", AppState::ToString(this->curState));
            break;
    }
    this->core()->PostRunLoop()->Run();
}

} // namespace Oryol
