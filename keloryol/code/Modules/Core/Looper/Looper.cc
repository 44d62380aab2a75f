//------------------------------------------------------------------------------
//  Looper.cc
//------------------------------------------------------------------------------
#include "Core/Looper/Looper.h"
#include "Core/Looper/Handler.h"
#include "Core/Log.h"
#include "Core/Time/Clock.h"
#include <atomic>
#include <deque>
#include <ev++.h>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace Oryol {

namespace {
// A message waiting in the queue. The due time matters only when delayed is set.
struct MsgInfo {
    bool delayed;
    Clock::TimePoint dueTime;
    std::shared_ptr<Message> msg;
};

// Replaces libev's default reaction to a failed system call, which is to print and abort, with a
// log line.
void
fatalEvSyserr(const char* msg) noexcept {
    Log::Info("fatal_ev_syserr: %s\n", msg);
}
// The libev callback applies to the whole process, so the first looper installs it for all.
std::once_flag syserrOnce;

void
deliver(const std::shared_ptr<Message>& msg) {
    // The locked pointer keeps the handler alive for the length of the call, even if its owner
    // releases it meanwhile.
    std::shared_ptr<Handler> handler = msg->target.lock();
    if (handler) {
        handler->HandleMessage(msg);
    } else {
        Log::Info("dispatching message %u, found handler doesn't exit now\n", (unsigned) msg->what);
    }
}
} // namespace

//------------------------------------------------------------------------------
class LooperImpl {
public:
    LooperImpl();
    ~LooperImpl();
    void loop();
    void quit();
    void sendMessageWithDelayMs(const std::shared_ptr<Message>& msg, int ms);
    void drain();
    void performTimer(ev_timer* w);

    std::deque<std::shared_ptr<MsgInfo>> queue;
    // Owns each started timer together with its message, because libev itself keeps only the raw
    // pointer. It is used without a lock and so belongs to the loop's thread.
    std::unordered_map<ev_timer*, std::pair<std::shared_ptr<ev_timer>, std::shared_ptr<Message>>> mTimers;
    std::thread::id mThreadID;
    std::mutex queueMutex;
    struct ev_loop* evLoop = nullptr;
    ev_async wakeUp;
    std::atomic<bool> mRunning{false};
    // Not reset after quit, so a looper is good for one run.
    std::atomic<bool> mQuit{false};
};

//------------------------------------------------------------------------------
static void
wakeUpCallback(struct ev_loop*, ev_async* w, int) {
    static_cast<LooperImpl*>(w->data)->drain();
}

//------------------------------------------------------------------------------
static void
timerCallback(struct ev_loop*, ev_timer* w, int) {
    static_cast<LooperImpl*>(w->data)->performTimer(w);
}

//------------------------------------------------------------------------------
LooperImpl::LooperImpl() {
    this->evLoop = ev_loop_new(EVBACKEND_SELECT);
    if (nullptr == this->evLoop) {
        throw ev::bad_loop();
    }
    std::call_once(syserrOnce, [] { ev_set_syserr_cb(&fatalEvSyserr); });
    ev_async_init(&this->wakeUp, &wakeUpCallback);
    this->wakeUp.data = this;
    // This active watcher also keeps ev_run from returning when no timer is pending.
    ev_async_start(this->evLoop, &this->wakeUp);
}

//------------------------------------------------------------------------------
LooperImpl::~LooperImpl() {
    o_assert(!mRunning);
    // Watchers have to be stopped before the loop they belong to is destroyed, and timers before
    // clear() frees their memory.
    ev_async_stop(this->evLoop, &this->wakeUp);
    for (auto& entry : this->mTimers) {
        ev_timer_stop(this->evLoop, entry.first);
    }
    this->mTimers.clear();
    ev_loop_destroy(this->evLoop);
    this->evLoop = nullptr;
}

//------------------------------------------------------------------------------
void
LooperImpl::sendMessageWithDelayMs(const std::shared_ptr<Message>& msg, int ms) {
    o_assert(ms >= 0);
    {
        std::lock_guard<std::mutex> lock(this->queueMutex);
        auto info = std::make_shared<MsgInfo>();
        info->delayed = ms > 0;
        // The due time is fixed at the moment of sending, so waiting in the queue counts towards
        // the delay. A message sent with 50 ms and drained 20 ms later gets a 30 ms timer.
        info->dueTime = Clock::Now() + std::chrono::milliseconds(ms);
        info->msg = msg;
        this->queue.push_back(std::move(info));
    }
    // Meant by libev for use from other threads. Several sends may merge into one wake-up, which
    // is why drain empties the whole queue.
    ev_async_send(this->evLoop, &this->wakeUp);
}

//------------------------------------------------------------------------------
void
LooperImpl::drain() {
    bool timeUpdated = false;
    // Tested before every message, so when a handler quits the loop, the messages behind it stay
    // undelivered.
    while (!this->mQuit) {
        std::shared_ptr<MsgInfo> info;
        {
            std::lock_guard<std::mutex> lock(this->queueMutex);
            if (this->queue.empty()) {
                break;
            }
            // The lock covers only the removal. A handler that posts from inside deliver takes
            // queueMutex again and would deadlock if it were still held.
            info = std::move(this->queue.front());
            this->queue.pop_front();
        }
        if (!info->delayed) {
            deliver(info->msg);
        } else {
            if (!timeUpdated) {
                // timers count from the loop's cached time; refresh it once per drain
                ev_now_update(this->evLoop);
                timeUpdated = true;
            }
            auto timer = std::make_shared<ev_timer>();
            // Zero or negative when the message is already overdue, in which case the timer fires
            // as soon as the loop handles timers. The repeat value of 0.0 below makes it fire
            // once.
            const double after = std::chrono::duration<double>(info->dueTime - Clock::Now()).count();
            ev_timer_init(timer.get(), &timerCallback, after, 0.0);
            timer->data = this;
            this->mTimers[timer.get()] = std::make_pair(timer, info->msg);
            ev_timer_start(this->evLoop, timer.get());
        }
    }
}

//------------------------------------------------------------------------------
void
LooperImpl::performTimer(ev_timer* w) {
    // Timers that expired in the same loop iteration may still call back after quit, and their
    // messages are not delivered.
    if (this->mQuit) {
        return;
    }
    auto itr = this->mTimers.find(w);
    o_assert(itr != mTimers.end());
    std::shared_ptr<Message> msg = itr->second.second;
    deliver(msg);
    // the handler may have sent more; the entry is still ours to remove
    itr = this->mTimers.find(w);
    if (itr != this->mTimers.end()) {
        ev_timer_stop(this->evLoop, w);
        // Frees the timer that w points to, so w must not be used after this. Until here the
        // firing timer still counts in numPendingTimers.
        this->mTimers.erase(itr);
    }
}

//------------------------------------------------------------------------------
void
LooperImpl::loop() {
    this->mThreadID = std::this_thread::get_id();
    this->mRunning = true;
    ev_run(this->evLoop, 0);
    // Stops the timers but leaves their entries, so undelivered messages are held until the
    // destructor clears the map.
    for (auto& entry : this->mTimers) {
        ev_timer_stop(this->evLoop, entry.first);
    }
    ev_async_stop(this->evLoop, &this->wakeUp);
    this->mRunning = false;
}

//------------------------------------------------------------------------------
void
LooperImpl::quit() {
    namespace this_thread = std::this_thread;
    // Before loop() has run, the stored id matches no thread, so an early quit fails here as well.
    o_assert(mThreadID == this_thread::get_id());
    this->mQuit = true;
    // ev_run returns only after the callbacks already due in this iteration, so mQuit is needed to
    // keep those from delivering.
    ev_break(this->evLoop, EVBREAK_ALL);
}

//------------------------------------------------------------------------------
Looper::Looper() : impl(std::make_shared<LooperImpl>()) {
}
Looper::~Looper() = default;
void
Looper::loop() {
    this->impl->loop();
}
void
Looper::quit() {
    this->impl->quit();
}
void
Looper::sendMessageWithDelayMs(const std::shared_ptr<Message>& msg, int ms) {
    this->impl->sendMessageWithDelayMs(msg, ms);
}
bool
Looper::isRunning() const {
    return this->impl->mRunning;
}
int
Looper::numPendingTimers() const {
    return int(this->impl->mTimers.size());
}

//------------------------------------------------------------------------------
void
Message::sendToTarget(int delayMs) {
    std::shared_ptr<Handler> handler = this->target.lock();
    if (!handler) {
        Log::Info("post message %u, handler not exits now\n", (unsigned) this->what);
        return;
    }
    std::shared_ptr<Looper> looper = handler->looper.lock();
    if (!looper) {
        Log::Info("post message %u, looper not exits now\n", (unsigned) this->what);
        return;
    }
    // The queue shares this very message instead of a copy, so values put into it after sending
    // are seen on delivery. The message must itself be owned by a shared_ptr.
    looper->sendMessageWithDelayMs(this->shared_from_this(), delayMs);
}

} // namespace Oryol
