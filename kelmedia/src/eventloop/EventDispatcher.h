// An event loop on a thread of its own (libevent). Any thread posts, cancels and stops; handlers run
// one at a time on the loop thread, in posting order for undelayed events.
// Life cycle: construct, SetName, Run, ..., Stop, Release, destroy. Destroying a dispatcher whose loop
// thread was not released ends the process.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include <event2/util.h>

#include "eventloop/Event.h"

struct event;
struct event_base;

namespace vel {

class EventDispatcher {
public:
    EventDispatcher();
    virtual ~EventDispatcher();

    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Printed in the dispatcher's log lines; set right after construction.
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }

    // Starts the loop thread. Calling it while a loop thread is attached ends the process.
    void Run();
    // Ends the loop: at once from a handler, on the loop's next pass from another thread.
    void Stop();
    // Joins the loop thread (Stop first) and drops queued events and pending timers unhandled.
    // Calling it on the loop thread ends the process.
    void Release();

    bool IsRunning() const { return running_.load(); }

    void Register(const std::shared_ptr<Event>& event);
    void UnRegister(const std::shared_ptr<Event>& event);
    void DispatchEvent(const std::shared_ptr<Event>& event);

    static void OnTimerEvent(evutil_socket_t fd, short what, void* arg);
    static void OnQuitEvent(evutil_socket_t fd, short what, void* arg);

private:
    struct TimerRecord {
        EventDispatcher* dispatcher;
        std::shared_ptr<Event> event;  // keeps the event alive while its timer is pending
    };
    struct QuitRecord {
        EventDispatcher* dispatcher;
        struct event* quit;
    };

    static void OnNotify(evutil_socket_t fd, short what, void* arg);
    void DrainQueue();
    void FreeTimerLocked(TimerRecord* record, struct event* ev);
    void FreeCancelledTimersLocked();
    bool OnLoopThread() const;

    std::mutex mutex_;
    std::list<std::shared_ptr<Event>> queued_;
    std::unordered_map<TimerRecord*, struct event*> timer_events_;
    // Timers cancelled from another thread; freed on the loop thread (or by Release), because
    // freeing one there could wait for its running callback while we hold the mutex.
    std::unordered_map<TimerRecord*, struct event*> cancelled_timers_;
    struct event_base* event_base_ = nullptr;
    struct event* notify_event_ = nullptr;
    std::thread thread_;
    std::atomic<std::thread::id> loop_thread_id_{};
    std::atomic<bool> running_{false};
    std::string name_;
};

}  // namespace vel
