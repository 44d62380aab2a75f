#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Message
    @brief a code and named values, addressed to the Handler that created it

    The sender fills the values before sending; afterwards they are read and
    written only on the looper's thread.
*/
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include "Core/Looper/Any.h"

namespace Oryol {

class Handler;

/// a callable with no arguments and no result
typedef std::function<void()> Closure;

class Message : public std::enable_shared_from_this<Message> {
public:
    Message(int32_t what_, const std::weak_ptr<Handler>& target_) : target(target_), what(what_) {}

    /// store a copy of value under key (replacing an old one); returns this message
    template<class T> std::shared_ptr<Message> Put(const std::string& key, const T& value) {
        this->data[key] = Any(value);
        return this->shared_from_this();
    }
    /// copy the value under key into out; false when absent
    template<class T> bool Find(const std::string& key, T* out) const {
        auto it = this->data.find(key);
        if (it == this->data.end()) {
            return false;
        }
        *out = it->second.AnyCast<T>();
        return true;
    }
    /// send to the target handler's looper after delayMs (>= 0)
    void sendToTarget(int delayMs = 0);

    int32_t What() const { return this->what; }
    std::shared_ptr<Handler> Target() const { return this->target.lock(); }

    std::unordered_map<std::string, Any> data;
    std::weak_ptr<Handler> target;
    int32_t what;
};

} // namespace Oryol
