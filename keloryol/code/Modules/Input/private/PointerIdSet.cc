//------------------------------------------------------------------------------
//  PointerIdSet.cc
//------------------------------------------------------------------------------
#include "Input/private/PointerIdSet.h"
#include "Core/Assertion.h"

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
PointerIdSet::PointerIdSet() {
    // clearAll() leaves the order array alone, so it is filled separately here.
    this->clearAll();
    for (int i = 0; i < MaxPointers; i++) {
        this->order[i] = 0;
    }
}

//------------------------------------------------------------------------------
int
PointerIdSet::count() const {
    int n = 0;
    for (int i = 0; i < MaxPointers; i++) {
        n += this->used[i] ? 1 : 0;
    }
    return n;
}

//------------------------------------------------------------------------------
bool
PointerIdSet::contains(int64_t id) const {
    for (int i = 0; i < MaxPointers; i++) {
        // The used flag has to be tested as well, because free slots hold -1 and would otherwise
        // match that id.
        if (this->used[i] && this->ids[i] == id) {
            return true;
        }
    }
    return false;
}

//------------------------------------------------------------------------------
int
PointerIdSet::indexOf(int64_t id) const {
    // The slot returned here also serves as the index into the positions that travel with the set.
    for (int i = 0; i < MaxPointers; i++) {
        if (this->used[i] && this->ids[i] == id) {
            return i;
        }
    }
    o_error("id: %lld not found in set\n", (long long) id);
}

//------------------------------------------------------------------------------
void
PointerIdSet::add(int64_t id) {
    if (this->contains(id)) {
        return;
    }
    for (int i = 0; i < MaxPointers; i++) {
        if (!this->used[i]) {
            this->ids[i] = id;
            this->used[i] = 1;
            // Slots are reused but order numbers are not, and clearAll() does not restart them.
            // Add 5 and 7, remove 5, then add 9: 9 lands in slot 0, yet first() returns 7.
            this->order[i] = this->nextOrder++;
            return;
        }
    }
    o_error("failed add id: %lld, id set full\n", (long long) id);
}

//------------------------------------------------------------------------------
int64_t
PointerIdSet::first() const {
    int best = -1;
    for (int i = 0; i < MaxPointers; i++) {
        // Free slots keep a stale order number, so the used flag decides whether a slot takes
        // part.
        if (this->used[i] && (best < 0 || this->order[i] < this->order[best])) {
            best = i;
        }
    }
    // On an empty set best is still -1 and must not be used as an index.
    if (best < 0) {
        o_error("no id in set\n");
    }
    return this->ids[best];
}

//------------------------------------------------------------------------------
void
PointerIdSet::removeAll(const std::set<int64_t>& removeIds) {
    for (int i = 0; i < MaxPointers; i++) {
        // The remaining ids keep their slots and order numbers; nothing is moved up.
        if (this->used[i] && removeIds.count(this->ids[i])) {
            this->ids[i] = -1;
            this->used[i] = 0;
        }
    }
}

//------------------------------------------------------------------------------
void
PointerIdSet::clearAll() {
    for (int i = 0; i < MaxPointers; i++) {
        this->ids[i] = -1;
        this->used[i] = 0;
    }
}

} // namespace _priv
} // namespace Oryol
