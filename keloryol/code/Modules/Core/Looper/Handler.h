#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Handler
    @brief receives messages on its looper's thread

    Always owned through a shared_ptr (obtainMessage needs it). Refers to its
    looper weakly, so messages for a destroyed looper are dropped.
*/
#include <memory>
#include "Core/Looper/Message.h"

namespace Oryol {

class Looper;

class Handler : public std::enable_shared_from_this<Handler> {
public:
    explicit Handler(const std::weak_ptr<Looper>& looper_) : looper(looper_) {}
    virtual ~Handler() = default;
    /// called on the looper's thread
    virtual void HandleMessage(const std::shared_ptr<Message>& msg) = 0;
    /// a new message with code what, addressed to this handler
    std::shared_ptr<Message> obtainMessage(int32_t what) {
        return std::make_shared<Message>(what, std::weak_ptr<Handler>(this->shared_from_this()));
    }

    std::weak_ptr<Looper> looper;
};

} // namespace Oryol
