#include "eventloop/EventDispatcher.h"

#include <event2/event.h>
#include <event2/thread.h>

#include <sstream>

#include "llog/llog.h"

namespace vel {

namespace {
std::once_flag g_threadSupportOnce;
}

EventDispatcher::EventDispatcher() {
    std::call_once(g_threadSupportOnce, [] {
        int result = evthread_use_pthreads();
        LLOG(VERBOSE) << "libevent use phreads:" << result;
    });
}

EventDispatcher::~EventDispatcher() {
    LLOG_CHECK(!thread_.joinable()) << "[" << name_ << "] dispatcher destroyed without Release";
}

bool EventDispatcher::OnLoopThread() const { return loop_thread_id_.load() == std::this_thread::get_id(); }

void EventDispatcher::Run() {
    LLOG_CHECK(!thread_.joinable()) << "[" << name_ << "] Run while a loop thread is attached";
    struct event_config* config = event_config_new();
    event_config_set_flag(config, EVENT_BASE_FLAG_PRECISE_TIMER);
    event_base_ = event_base_new_with_config(config);
    event_config_free(config);
    LLOG_CHECK(event_base_ != nullptr) << "event base new failure";

    notify_event_ = event_new(event_base_, -1, EV_READ | EV_PERSIST, &EventDispatcher::OnNotify, this);
    event_add(notify_event_, nullptr);
    running_.store(true);

    struct event_base* base = event_base_;
    thread_ = std::thread([this, base] {
        loop_thread_id_.store(std::this_thread::get_id());
        event_base_dispatch(base);
        LLOG(VERBOSE) << "[" + name_ + "]" + " thread exit ...";
    });
}

void EventDispatcher::Stop() {
    if (!running_.exchange(false)) return;
    if (OnLoopThread()) {
        int result = event_base_loopbreak(event_base_);
        LLOG(VERBOSE) << "[" + name_ + "]" + " event break event:" << result;
        return;
    }
    auto* record = new QuitRecord{this, nullptr};
    record->quit = event_new(event_base_, -1, 0, &EventDispatcher::OnQuitEvent, record);
    struct timeval now = {0, 0};
    event_add(record->quit, &now);
}

void EventDispatcher::OnQuitEvent(evutil_socket_t, short, void* arg) {
    auto* record = static_cast<QuitRecord*>(arg);
    EventDispatcher* self = record->dispatcher;
    event_free(record->quit);
    int result = event_base_loopbreak(self->event_base_);
    LLOG(VERBOSE) << "[" + self->name_ + "]" + "event_base_loopbreak: " << result;
    delete record;
}

void EventDispatcher::Release() {
    LLOG_CHECK(!OnLoopThread()) << "[" << name_ << "] Release on the loop thread";
    if (thread_.joinable()) thread_.join();
    loop_thread_id_.store(std::thread::id());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.clear();
        for (auto& entry : timer_events_) {
            entry.first->event->timerRecord_ = nullptr;
            event_free(entry.second);
            delete entry.first;
        }
        timer_events_.clear();
        FreeCancelledTimersLocked();
        if (notify_event_) event_free(notify_event_);
        notify_event_ = nullptr;
        if (event_base_) event_base_free(event_base_);
        event_base_ = nullptr;
    }
    LLOG(VERBOSE) << "[" + name_ + "]" + " dispatcher release";
}

void EventDispatcher::Register(const std::shared_ptr<Event>& event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // notify_event_ is checked too: a Release racing with this post has freed it.
        if (running_.load() && notify_event_) {
            queued_.push_back(event);
            event_active(notify_event_, EV_READ, 0);
            return;
        }
    }
    LLOG(ERROR) << "try to regsiter when not runnig:" << name_ << " what:" << event->GetType();
}

void EventDispatcher::OnNotify(evutil_socket_t, short, void* arg) { static_cast<EventDispatcher*>(arg)->DrainQueue(); }

void EventDispatcher::DrainQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        FreeCancelledTimersLocked();
    }
    while (running_.load()) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queued_.empty()) return;
        std::shared_ptr<Event> event = std::move(queued_.front());
        queued_.pop_front();
        if (event->delay_ > 0) {
            int64_t remainingUs = (event->dueTimeNs_ - EventClockNowNs()) / 1000;
            if (remainingUs < 0) remainingUs = 0;
            auto* record = new TimerRecord{this, event};
            struct event* timer = event_new(event_base_, -1, 0, &EventDispatcher::OnTimerEvent, record);
            // libevent measures the timeout from its cached loop time, which is stale after a long
            // handler; refresh it so the timer ends at the event's due time.
            event_base_update_cache_time(event_base_);
            struct timeval tv;
            tv.tv_sec = static_cast<time_t>(remainingUs / 1000000);
            tv.tv_usec = static_cast<suseconds_t>(remainingUs % 1000000);
            event_add(timer, &tv);
            event->timerRecord_ = record;
            timer_events_[record] = timer;
        } else {
            lock.unlock();
            DispatchEvent(event);
        }
    }
}

void EventDispatcher::OnTimerEvent(evutil_socket_t, short, void* arg) {
    auto* record = static_cast<TimerRecord*>(arg);
    EventDispatcher* self = record->dispatcher;
    std::shared_ptr<Event> event;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        auto cancelled = self->cancelled_timers_.find(record);
        if (cancelled != self->cancelled_timers_.end()) {
            // Cancelled from another thread while this callback was already on its way.
            struct event* timer = cancelled->second;
            self->cancelled_timers_.erase(cancelled);
            self->FreeTimerLocked(record, timer);
            return;
        }
        event = record->event;
        event->timerRecord_ = nullptr;
        auto itr = self->timer_events_.find(record);
        LLOG_CHECK(itr != self->timer_events_.end());
        struct event* timer = itr->second;
        self->timer_events_.erase(itr);
        self->FreeTimerLocked(record, timer);
    }
    self->DispatchEvent(event);
}

void EventDispatcher::FreeTimerLocked(TimerRecord* record, struct event* ev) {
    event_free(ev);
    delete record;
}

void EventDispatcher::FreeCancelledTimersLocked() {
    for (auto& entry : cancelled_timers_) FreeTimerLocked(entry.first, entry.second);
    cancelled_timers_.clear();
}

void EventDispatcher::DispatchEvent(const std::shared_ptr<Event>& event) {
    auto handler = event->GetHandler();
    if (!handler) {
        LLOG(VERBOSE) << "invalid handler session ";
        return;
    }
    handler->HandleEvent(event);
}

void EventDispatcher::UnRegister(const std::shared_ptr<Event>& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = queued_.begin(); it != queued_.end(); ++it) {
        if (*it == event) {
            queued_.erase(it);
            LLOG(VERBOSE) << "cancel event success.";
            return;
        }
    }
    if (event->delay_ <= 0) {
        LLOG(VERBOSE) << "cancel no delay event failed. type:" << event->type_ << "not found in queue";
        return;
    }
    auto* record = static_cast<TimerRecord*>(event->timerRecord_);
    if (!record) {
        LLOG(VERBOSE) << "cancel timer event failed. extra data not set";
        return;
    }
    auto itr = timer_events_.find(record);
    if (itr == timer_events_.end()) {
        LLOG(VERBOSE) << "cancel timer event failed. extra data set but timer not found. please check logic";
        return;
    }
    event->timerRecord_ = nullptr;
    struct event* timer = itr->second;
    timer_events_.erase(itr);
    if (OnLoopThread()) {
        // No callback of this timer can be running now: free it here.
        FreeTimerLocked(record, timer);
    } else {
        cancelled_timers_[record] = timer;
        if (notify_event_) event_active(notify_event_, EV_READ, 0);
    }
    LLOG(VERBOSE) << "cancel timer event success.";
}

}  // namespace vel
