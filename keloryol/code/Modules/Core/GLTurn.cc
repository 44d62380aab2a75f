//------------------------------------------------------------------------------
//  GLTurn.cc
//------------------------------------------------------------------------------
#include "Core/GLTurn.h"
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Oryol {

namespace {

// Threads get the turn in the order they asked for it: a render thread that asks again right
// after its frame must not keep the GUI thread from painting.
struct Turn {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id owner;
    int depth = 0;
    uint64_t nextTicket = 0;
    uint64_t serving = 0;
};

Turn&
turn() {
    static Turn t;
    return t;
}

// Takes the turn `depth` times over; the caller holds t.mutex.
void
take(Turn& t, std::unique_lock<std::mutex>& lock, int depth) {
    const std::thread::id self = std::this_thread::get_id();
    if (t.owner == self) {
        t.depth += depth;
        return;
    }
    const uint64_t ticket = t.nextTicket++;
    t.changed.wait(lock, [&t, ticket] { return t.serving == ticket; });
    t.owner = self;
    t.depth = depth;
}

// Hands the turn to the next ticket; the caller holds t.mutex.
void
pass(Turn& t) {
    t.depth = 0;
    t.owner = std::thread::id();
    ++t.serving;
    t.changed.notify_all();
}

} // namespace

//------------------------------------------------------------------------------
GLTurn::GLTurn() {
    Turn& t = turn();
    std::unique_lock<std::mutex> lock(t.mutex);
    take(t, lock, 1);
}

//------------------------------------------------------------------------------
GLTurn::~GLTurn() {
    Turn& t = turn();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (--t.depth == 0) {
        pass(t);
    }
}

//------------------------------------------------------------------------------
bool
GLTurn::Held() {
    Turn& t = turn();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.owner == std::this_thread::get_id();
}

//------------------------------------------------------------------------------
GLTurn::Suspended::Suspended() {
    Turn& t = turn();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.owner != std::this_thread::get_id()) {
        return;
    }
    this->depth = t.depth;
    pass(t);
}

//------------------------------------------------------------------------------
GLTurn::Suspended::~Suspended() {
    if (this->depth == 0) {
        return;
    }
    Turn& t = turn();
    std::unique_lock<std::mutex> lock(t.mutex);
    take(t, lock, this->depth);
}

} // namespace Oryol
