//------------------------------------------------------------------------------
//  inputDispatcher.cc
//------------------------------------------------------------------------------
#include "Input/private/inputDispatcher.h"
#include "Core/Time/Clock.h"

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
inputDispatcher::inputDispatcher() : nowFunc(&Clock::NowMicroseconds) {
    // empty
}

//------------------------------------------------------------------------------
int
inputDispatcher::subscribeEvents(inputEventCallback callback) {
    // Pre-increment makes the first id 1. Ids are not reused after an unsubscribe, so a new
    // subscriber sorts behind the existing ones.
    const int id = ++this->counter;
    subscriber sub;
    sub.callback = std::move(callback);
    if (this->dispatchDepth > 0) {
        // Adding to the table now could move the entry whose callback is running, so the
        // subscriber waits here until applyPending.
        this->pendingAdds.Add(id, std::move(sub));
    } else {
        this->subscribers.Add(id, std::move(sub));
    }
    return id;
}

//------------------------------------------------------------------------------
void
inputDispatcher::unsubscribeEvents(int id) {
    // A pending subscriber has not been called yet, so its entry can go at once, even in the
    // middle of a dispatch.
    if (this->pendingAdds.Contains(id)) {
        this->pendingAdds.Erase(id);
        return;
    }
    const int index = this->subscribers.FindIndex(id);
    if (index < 0) {
        return;
    }
    if (this->dispatchDepth > 0) {
        this->subscribers.ValueAtIndex(index).removed = true;
        this->hasRemoved = true;
    } else {
        this->subscribers.EraseIndex(index);
    }
}

//------------------------------------------------------------------------------
void
inputDispatcher::notifyEvent(const InputEvent& event) {
    // A callback may send another event, so this is a depth and not a flag. With two nested calls
    // the inner one lowers it from 2 to 1 and leaves the table alone; the outer one reaches 0 and
    // applies the changes.
    this->dispatchDepth++;
    // the table's size and order stay fixed while it is walked
    const int num = this->subscribers.Size();
    for (int i = 0; i < num; i++) {
        subscriber& sub = this->subscribers.ValueAtIndex(i);
        // Tested right before each call, so a callback that unsubscribes a later subscriber keeps
        // this event from it.
        if (!sub.removed) {
            sub.callback(event);
        }
    }
    if (--this->dispatchDepth == 0) {
        this->applyPending();
    }
}

//------------------------------------------------------------------------------
void
inputDispatcher::applyPending() {
    if (this->hasRemoved) {
        // Walking backwards, an erase shifts just the entries already checked, so none is skipped.
        for (int i = this->subscribers.Size() - 1; i >= 0; i--) {
            if (this->subscribers.ValueAtIndex(i).removed) {
                this->subscribers.EraseIndex(i);
            }
        }
        this->hasRemoved = false;
    }
    for (int i = 0; i < this->pendingAdds.Size(); i++) {
        auto& kvp = this->pendingAdds.PairAtIndex(i);
        this->subscribers.Add(kvp.key, std::move(kvp.value));
    }
    this->pendingAdds.Clear();
}

//------------------------------------------------------------------------------
int
inputDispatcher::notifyPointerLock(const InputEvent& event) {
    if (this->pointerLockHandler) {
        return this->pointerLockHandler(event);
    }
    return 0;
}

//------------------------------------------------------------------------------
int
inputDispatcher::numSubscribers() const {
    // With three table entries, one of them flagged as removed, and one pending add, the result is
    // 1 + 2 = 3.
    int n = this->pendingAdds.Size();
    for (int i = 0; i < this->subscribers.Size(); i++) {
        n += this->subscribers.ValueAtIndex(i).removed ? 0 : 1;
    }
    return n;
}

} // namespace _priv
} // namespace Oryol
