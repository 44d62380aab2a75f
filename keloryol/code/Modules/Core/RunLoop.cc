//------------------------------------------------------------------------------
//  RunLoop.cc
//------------------------------------------------------------------------------
#include "Core/RunLoop.h"

namespace Oryol {

//------------------------------------------------------------------------------
RunLoop::Id
RunLoop::Add(std::function<void()> func) {
    // Incremented before use, so the first id is 1 and 0 stays free for InvalidId.
    this->curId++;
    item i;
    i.func = std::move(func);
    i.valid = false;
    this->toAdd.Add(this->curId, i);
    return this->curId;
}

//------------------------------------------------------------------------------
void
RunLoop::Remove(Id id) {
    // Only queued: a callback removed during a pass still runs in that pass if its turn is yet to
    // come.
    this->toRemove.Add(id);
}

//------------------------------------------------------------------------------
bool
RunLoop::HasCallback(Id id) const {
    // Stays true after Remove until the queued removal is carried out.
    return this->callbacks.Contains(id) || this->toAdd.Contains(id);
}

//------------------------------------------------------------------------------
void
RunLoop::removePending() {
    for (Id id : this->toRemove) {
        if (this->callbacks.Contains(id)) {
            this->callbacks.Erase(id);
        } else if (this->toAdd.Contains(id)) {
            this->toAdd.Erase(id);
        }
    }
    this->toRemove.Clear();
}

//------------------------------------------------------------------------------
void
RunLoop::addPending() {
    for (auto& kvp : this->toAdd) {
        // Add stores the item as not valid; it becomes runnable only on entering callbacks.
        kvp.value.valid = true;
        this->callbacks.Add(kvp);
    }
    this->toAdd.Clear();
}

//------------------------------------------------------------------------------
void
RunLoop::Run() {
    this->removePending();
    this->addPending();
    // callbacks may add/remove while running; those only touch toAdd/toRemove,
    // so the callbacks map does not change during the pass
    for (int i = 0; i < this->callbacks.Size(); i++) {
        item& it = this->callbacks.ValueAtIndex(i);
        // Calling an empty std::function would throw, so such an item is skipped.
        if (it.valid && it.func) {
            it.func();
        }
    }
    // Applies what the callbacks queued, so removed functions, and whatever they captured, are not
    // kept until the next frame.
    this->removePending();
    this->addPending();
}

} // namespace Oryol
