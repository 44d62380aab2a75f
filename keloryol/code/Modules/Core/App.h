#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::App
    @brief the application object of one render loop

    Owns an AppContext and a Qt bridge and runs the state machine (Init,
    Running, Cleanup, Destroy, Blocked) from a periodic frame tick on a render
    thread of its own. Init stays blocked until the bridge knows an OpenGL
    context (a widget was attached). Other threads reach the App only by
    posting closures through core().

    Owner thread: constructor, destructor, StartMainLoop, StopMainLoop,
    SetFrameRate. Everything else runs on the render thread.
*/
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include "Core/AppContext.h"
#include "Core/AppState.h"
#include "Core/Containers/Set.h"

namespace Oryol {

namespace _priv {
class qtBridge;
}

class App {
public:
    /// a new App with its own platform data
    App();
    /// a new App sharing the given platform data with the widget that will show it
    explicit App(const Ptr<PlatformData>& platformData);
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    virtual AppState::Code OnInit();
    virtual AppState::Code OnRunning();
    virtual AppState::Code OnCleanup();
    virtual AppState::Code OnDestroy();

    /// start the render thread; returns once the frame tick is armed
    void StartMainLoop();
    /// quit the render loop and join the render thread (not on the render thread)
    virtual void StopMainLoop();
    /// change the frame rate from the next re-arm of the tick on
    void SetFrameRate(double framesPerSecond);
    /// true on the render thread
    bool IsInsideRenderThread() const;

    void BlockState(AppState::Code state);
    void UnblockState(AppState::Code state);
    AppState::Code RequestQuit();
    void RequestRestart();

    Gfx* gfx() const;
    Core* core() const;
    Input* input() const;
    AppContext* GetAppContext() const { return this->appContext; }
    _priv::qtBridge* GetBridge() const { return this->bridge; }

    AppState::Code GetCurrentState() const { return this->curState; }
    AppState::Code GetPendingState() const { return this->pendingState; }
    double GetFrameRate() const { return this->fps; }

protected:
    /// one frame of the state machine (render thread)
    virtual void onFrame();

private:
    friend class _priv::qtBridge;
    void construct(const Ptr<PlatformData>& platformData, bool ownPlatformData);
    void startMainLoopForWindowApp(std::promise<void>* started);
    void tick();

    AppState::Code curState = AppState::Init;
    AppState::Code pendingState = AppState::InvalidAppState;
    Set<AppState::Code> blockedStates;
    bool quitRequested = false;
    bool restartRequested = false;
    std::shared_ptr<Message> frameInterval;
    _priv::qtBridge* bridge = nullptr;
    std::thread renderThread;
    std::atomic<double> fps{60.0};
    AppContext* appContext = nullptr;
};

} // namespace Oryol
