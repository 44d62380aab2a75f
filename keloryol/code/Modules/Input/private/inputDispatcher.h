#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::inputDispatcher
    @brief the input manager's event subscriber table

    Subscribers get ids from a counter starting at 1 and are called in
    ascending id order. Subscribing during a dispatch takes effect after it
    (the new subscriber does not see the event being sent); unsubscribing
    during a dispatch stops the callback at once but leaves the table alone
    until the dispatch is over, so the callback being run stays alive.
*/
#include "Core/Containers/Map.h"
#include "Input/InputEvent.h"
#include <functional>

namespace Oryol {
namespace _priv {

class inputDispatcher {
public:
    using inputEventCallback = std::function<void(const InputEvent&)>;
    using pointerLockCallback = std::function<int(const InputEvent&)>;
    using NowFunc = int64_t (*)();

    inputDispatcher();

    /// add a subscriber, returns its id
    int subscribeEvents(inputEventCallback callback);
    /// remove a subscriber (unknown ids are ignored)
    void unsubscribeEvents(int id);
    /// call every subscriber with the event
    void notifyEvent(const InputEvent& event);
    /// ask the pointer-lock handler, 0 without one
    int notifyPointerLock(const InputEvent& event);
    /// number of subscribers
    int numSubscribers() const;

    /// time stamp for a new event, microseconds
    int64_t now() const { return this->nowFunc(); }

    struct subscriber {
        inputEventCallback callback;
        bool removed = false;
    };

    int32_t counter = 0;
    Map<int, subscriber> subscribers;
    pointerLockCallback pointerLockHandler;
    /// the clock events are stamped with (tests substitute their own)
    NowFunc nowFunc;

private:
    void applyPending();

    int dispatchDepth = 0;
    bool hasRemoved = false;
    Map<int, subscriber> pendingAdds;
};

} // namespace _priv
} // namespace Oryol
