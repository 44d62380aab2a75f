/*
 * Connects events to their dispatcher: posting stamps a due time from the steady clock and
 * registers the event, and cancelling unregisters the same object. The dispatcher is held weakly,
 * so once it is gone both calls just log and return.
 */
#include "eventloop/Event.h"

#include <chrono>

#include "eventloop/EventDispatcher.h"
#include "llog/llog.h"

namespace vel {

int64_t EventClockNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Event::LogMissingKey(const std::string& key) { LLOG(INFO) << "unable to find key: " + key; }

void Event::PostWithDelay(int delayMs) {
    delay_ = delayMs;
    // Widened before multiplying: 3000 ms is 3,000,000,000 ns, too large for a 32-bit int.
    dueTimeNs_ = EventClockNowNs() + static_cast<int64_t>(delayMs) * 1000000;
    auto dispatcher = dispatcher_.lock();
    if (!dispatcher) {
        LLOG(INFO) << "weak dispatcher is invalid now";
        return;
    }
    // Needs an event already owned by a shared_ptr, as NewEvent provides; otherwise
    // shared_from_this throws.
    dispatcher->Register(shared_from_this());
}

void Event::Cancel() {
    auto dispatcher = dispatcher_.lock();
    if (!dispatcher) {
        LLOG(INFO) << "weak dispatcher is invalid now";
        return;
    }
    dispatcher->UnRegister(shared_from_this());
}

std::shared_ptr<Event> NewEvent(int type, const std::shared_ptr<EventHandler>& handler,
                                const std::shared_ptr<EventDispatcher>& dispatcher) {
    auto event = std::make_shared<Event>(type);
    event->SetHandler(handler);
    event->SetDispatcher(dispatcher);
    return event;
}

std::shared_ptr<Event> CopyEvent(const std::shared_ptr<Event>& event, int type) {
    auto copy = std::make_shared<Event>(type);
    copy->handler_ = event->handler_;
    copy->dispatcher_ = event->dispatcher_;
    copy->data_ = event->data_;
    return copy;
}

}  // namespace vel
