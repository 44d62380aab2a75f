//------------------------------------------------------------------------------
//  Core.cc
//------------------------------------------------------------------------------
#include "Core/Core.h"
#include "Core/Assertion.h"
#include <algorithm>

namespace Oryol {

//------------------------------------------------------------------------------
Core::Core() : clock(&Clock::Now) {
}

//------------------------------------------------------------------------------
Core::~Core() {
    // Deleting a null pointer does nothing, so a Core that was never set up, or was already
    // discarded, passes through here as well.
    delete this->preRunLoop;
    delete this->postRunLoop;
    this->preRunLoop = nullptr;
    this->postRunLoop = nullptr;
    this->looper.reset();
    this->handler.reset();
}

//------------------------------------------------------------------------------
void
Core::Setup() {
    this->preRunLoop = new RunLoop();
    this->postRunLoop = new RunLoop();
    this->looper = std::make_shared<Looper>();
    // The handler gets a weak reference to the looper and a plain pointer back to this Core, so
    // neither is kept alive by it.
    this->handler = std::make_shared<CoreHandler>(std::weak_ptr<Looper>(this->looper), this);
}

//------------------------------------------------------------------------------
void
Core::Discard() {
    o_assert(IsValid());
    o_assert(preRunLoop);
    o_assert(postRunLoop);
    delete this->preRunLoop;
    delete this->postRunLoop;
    this->preRunLoop = nullptr;
    this->postRunLoop = nullptr;
    // The handler stays. Once the last owner of the looper lets go, a later PostClosure still
    // passes its assertion, but sendToTarget finds no looper, logs a line and drops the message.
    this->looper.reset();
}

//------------------------------------------------------------------------------
bool
Core::IsValid() const {
    return (nullptr != this->preRunLoop) && (nullptr != this->postRunLoop);
}

//------------------------------------------------------------------------------
RunLoop*
Core::PreRunLoop() {
    o_assert(preRunLoop);
    return this->preRunLoop;
}

//------------------------------------------------------------------------------
RunLoop*
Core::PostRunLoop() {
    o_assert(postRunLoop);
    return this->postRunLoop;
}

//------------------------------------------------------------------------------
void
Core::SetClock(ClockFunc c) {
    // An empty function brings back the real clock, so the stored clock can be called without a
    // check. Looper reads Clock::Now itself, so a replacement changes the interval calculation but
    // not how long a delay really lasts.
    this->clock = c ? std::move(c) : ClockFunc(&Clock::Now);
}

//------------------------------------------------------------------------------
Clock::TimePoint
Core::Now() const {
    return this->clock();
}

//------------------------------------------------------------------------------
void
Core::PostClosure(Closure closure, int delayMs) {
    o_assert2(this->handler, "Core::Setup must run before posting");
    // Even with a delay of 0 the closure is queued and not run inside this call. A negative delay
    // fails the assertion in the looper.
    this->handler->obtainMessage(RunOnce)->Put("closure", closure)->sendToTarget(delayMs);
}

//------------------------------------------------------------------------------
std::shared_ptr<Message>
Core::PostInterval(Closure closure, double intervalMs) {
    o_assert2(this->handler, "Core::Setup must run before posting");
    std::shared_ptr<Message> msg = this->handler->obtainMessage(RunPeriodically);
    msg->Put("closure", closure);
    // The value has to be stored as a double, because HandleMessage looks it up with that exact
    // type.
    msg->Put("interval", intervalMs);
    // The first run is due at once. The message carries no "executeTime" yet, which is how
    // HandleMessage recognises a first run.
    msg->sendToTarget(0);
    return msg;
}

//------------------------------------------------------------------------------
void
Core::PostClosureAfterEvent(const std::string& event, Closure closure) {
    o_assert2(this->handler, "Core::Setup must run before posting");
    std::shared_ptr<Message> msg = this->handler->obtainMessage(RunOnce)->Put("closure", closure);
    // The check and the insertion share one lock. If the event could be marked between them, the
    // message would join a list that no later signal releases.
    std::unique_lock<std::mutex> lock(this->mutex);
    if (this->signalledEvents.count(event)) {
        lock.unlock();
        msg->sendToTarget(0);
        return;
    }
    this->pendingClosures[event].push_back(std::move(msg));
}

//------------------------------------------------------------------------------
void
Core::SignalEvent(const std::string& event) {
    // Marking the event is itself a posted closure, so it takes its place behind messages that are
    // already queued. The event name is captured by value because the caller's string may be gone
    // by then.
    this->PostClosure(
        [this, event] {
        std::lock_guard<std::mutex> lock(this->mutex);
        // An event stays signalled once it is marked, so signalling it a second time changes
        // nothing.
        if (0 == this->signalledEvents.count(event)) {
            auto it = this->pendingClosures.find(event);
            if (it != this->pendingClosures.end()) {
                for (const auto& msg : it->second) {
                    // Waiting closures are queued in the order they were registered, not called
                    // here. Running one under this non-recursive mutex would deadlock as soon as
                    // it called PostClosureAfterEvent.
                    msg->sendToTarget(0);
                }
                this->pendingClosures.erase(it);
            }
            this->signalledEvents.insert(event);
        }
        },
        0);
}

//------------------------------------------------------------------------------
void
Core::RunLooper() {
    o_assert(this->looper);
    this->looper->loop();
}

//------------------------------------------------------------------------------
void
Core::QuitLoop() {
    o_assert(this->looper);
    this->looper->quit();
}

//------------------------------------------------------------------------------
CoreHandler::CoreHandler(const std::weak_ptr<Looper>& looper_, Core* core_) : Handler(looper_), core(core_) {
}

//------------------------------------------------------------------------------
void
CoreHandler::HandleMessage(const std::shared_ptr<Message>& msg) {
    Closure closure;
    o_assert(msg->Find<Closure >("closure", &closure));
    if (Core::RunOnce == msg->what) {
        closure();
    } else if (Core::RunPeriodically == msg->what) {
        double intervalMs = 0.0;
        // The period is read before the closure runs, so a new "interval" that the closure puts
        // into its own message counts from the following run.
        o_assert(msg->Find<double>("interval", &intervalMs));
        const Clock::TimePoint start = this->core->Now();
        Clock::TimePoint executeTime;
        const bool hadTarget = msg->Find<Clock::TimePoint>("executeTime", &executeTime);
        closure();
        // The clock is read again after the closure, so the time the closure took is taken off the
        // next delay.
        const Clock::TimePoint now = this->core->Now();
        const _priv::intervalStep step = _priv::nextIntervalStep(hadTarget, executeTime, start, now, intervalMs);
        msg->Put("executeTime", step.next);
        // The same message object is sent again, which keeps the handle returned by PostInterval
        // valid for the whole schedule.
        msg->sendToTarget(step.delayMs);
    }
}

//------------------------------------------------------------------------------
_priv::intervalStep
_priv::nextIntervalStep(bool hadTarget, Clock::TimePoint executeTime, Clock::TimePoint start, Clock::TimePoint now,
                        double intervalMs) {
    const std::chrono::nanoseconds interval(int64_t(intervalMs * 1000000.0));
    // Counting from the previous target, not from the current time, keeps lateness from adding up.
    // With a 10 ms interval, target 100, start 102 and now 105, the next target is 110 and the
    // delay 5.
    Clock::TimePoint next = (hadTarget ? executeTime : start) + interval;
    int64_t delay = std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count() / 1000000;
    // Being late by less than a millisecond is cut to 0, so the run follows at once and the
    // schedule is kept. With interval 10, target 100, start 130 and now 133, the delay is -23, so
    // the target moves to 140 and the delay becomes 7. Had the run lasted until 145, the target
    // would be 145 and the delay 0. The result is not negative, as the looper requires.
    if (delay < 0) {
        // behind by a millisecond or more: skip the missed targets
        next = std::max(start + interval, now);
        delay = std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count() / 1000000;
    }
    return intervalStep{next, int(delay)};
}

} // namespace Oryol
