#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Core
    @brief the core module of an AppContext: run loops, looper, posted closures

    PostClosure, PostInterval, PostClosureAfterEvent and SignalEvent may be
    called on any thread; closures run one at a time on the render thread
    that runs RunLooper. Setup, Discard, RunLooper, QuitLoop and the run-loop
    accessors belong to the render thread.
*/
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "Core/Looper/Handler.h"
#include "Core/Looper/Looper.h"
#include "Core/RunLoop.h"
#include "Core/Time/Clock.h"

namespace Oryol {

class CoreHandler;

class Core {
public:
    /// message codes of the core handler
    enum : int32_t {
        RunOnce = 0,
        RunPeriodically = 1,
    };
    typedef std::function<Clock::TimePoint()> ClockFunc;

    Core();
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    /// create the run loops, a new looper and the core handler
    void Setup();
    /// delete the run loops and release the looper
    void Discard();
    /// true between Setup and Discard
    bool IsValid() const;
    RunLoop* PreRunLoop();
    RunLoop* PostRunLoop();

    /// run closure once on the render thread after delayMs (>= 0)
    void PostClosure(Closure closure, int delayMs = 0);
    /// run closure every intervalMs on a drift-free schedule; the returned message
    /// is the schedule's handle (put a new "interval" double into it to change the period)
    std::shared_ptr<Message> PostInterval(Closure closure, double intervalMs);
    /// run closure once, as soon as event has been signalled
    void PostClosureAfterEvent(const std::string& event, Closure closure);
    /// mark event as signalled (on the render thread) and release what waited for it
    void SignalEvent(const std::string& event);

    /// run the looper on the calling thread until QuitLoop
    void RunLooper();
    /// quit the looper (render thread only)
    void QuitLoop();
    const std::shared_ptr<Looper>& GetLooper() const { return this->looper; }
    std::shared_ptr<CoreHandler> GetHandler() const { return this->handler; }

    /// replace the monotonic clock that the periodic schedule reads (tests)
    void SetClock(ClockFunc clock);
    /// read the schedule's clock
    Clock::TimePoint Now() const;

private:
    RunLoop* preRunLoop = nullptr;
    RunLoop* postRunLoop = nullptr;
    std::shared_ptr<Looper> looper;
    std::shared_ptr<CoreHandler> handler;
    std::map<std::string, std::vector<std::shared_ptr<Message>>> pendingClosures;
    std::set<std::string> signalledEvents;
    std::mutex mutex;
    ClockFunc clock;
};

//------------------------------------------------------------------------------
/**
    @class Oryol::CoreHandler
    @brief runs the closure messages of a Core on the render thread
*/
class CoreHandler : public Handler {
public:
    CoreHandler(const std::weak_ptr<Looper>& looper, Core* core);
    void HandleMessage(const std::shared_ptr<Message>& msg) override;

private:
    Core* core;
};

namespace _priv {
/// the next target of a periodic schedule and the delay until it (whole ms, cut toward zero);
/// hadTarget/executeTime: the current run's target, start/now: clock before/after the run
struct intervalStep {
    Clock::TimePoint next;
    int delayMs;
};
intervalStep nextIntervalStep(bool hadTarget, Clock::TimePoint executeTime, Clock::TimePoint start, Clock::TimePoint now,
                              double intervalMs);
} // namespace _priv

} // namespace Oryol
