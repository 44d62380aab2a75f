// An event posted to a vel::EventDispatcher: an owner-chosen type plus named values, handled on the
// dispatcher's loop thread at once or after a delay.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "editor2/utils/any.h"

namespace vel {

class Event;
class EventDispatcher;

class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void HandleEvent(const std::shared_ptr<Event>& event) = 0;
};

class Event : public std::enable_shared_from_this<Event> {
public:
    explicit Event(int type) : type_(type) {}

    int GetType() const { return type_; }
    int GetDelay() const { return delay_; }
    // Monotonic nanoseconds: post time + delay.
    int64_t GetDueTimeNs() const { return dueTimeNs_; }

    void SetHandler(const std::shared_ptr<EventHandler>& handler) { handler_ = handler; }
    void SetDispatcher(const std::shared_ptr<EventDispatcher>& dispatcher) { dispatcher_ = dispatcher; }
    std::shared_ptr<EventHandler> GetHandler() const { return handler_.lock(); }

    // Stores the value under the key (replacing an earlier one); returns this event for chaining.
    template <typename T>
    std::shared_ptr<Event> SetData(const std::string& key, const T& value) {
        data_[key] = any(value);
        return shared_from_this();
    }

    // Copies the value out when the key is present; a value of another type throws std::bad_cast.
    template <typename T>
    bool GetDataCopy(const std::string& key, T& out) const {
        auto it = data_.find(key);
        if (it == data_.end()) {
            LogMissingKey(key);
            return false;
        }
        out = any_cast<T>(it->second);
        return true;
    }

    void Post() { PostWithDelay(0); }
    void PostWithDelay(int delayMs);
    // Withdraws the event when it is still queued or its timer is pending.
    void Cancel();

private:
    friend class EventDispatcher;
    friend std::shared_ptr<Event> CopyEvent(const std::shared_ptr<Event>& event, int type);

    static void LogMissingKey(const std::string& key);

    void* timerRecord_ = nullptr;  // the dispatcher's record while a timer is pending; under its mutex
    int type_;
    int delay_ = 0;
    int64_t dueTimeNs_ = 0;
    std::weak_ptr<EventHandler> handler_;
    std::weak_ptr<EventDispatcher> dispatcher_;
    std::map<std::string, any> data_;
};

std::shared_ptr<Event> NewEvent(int type, const std::shared_ptr<EventHandler>& handler,
                                const std::shared_ptr<EventDispatcher>& dispatcher);
// Same handler, dispatcher and data (copied), a new type; not posted, no timer.
std::shared_ptr<Event> CopyEvent(const std::shared_ptr<Event>& event, int type);

// Monotonic clock of due times, in nanoseconds.
int64_t EventClockNowNs();

}  // namespace vel
