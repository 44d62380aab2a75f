//------------------------------------------------------------------------------
//  IntegratingVelocityTrackerStrategy.cc
//------------------------------------------------------------------------------
#include "Input/private/IntegratingVelocityTrackerStrategy.h"

namespace Oryol {
namespace _priv {

namespace {
// samples closer together than this carry no usable speed
constexpr int64_t MinTimeDeltaUs = 2000;
// time constant of the smoothing filter, seconds
constexpr float FilterTimeConstant = 0.010f;
}

//------------------------------------------------------------------------------
IntegratingVelocityTrackerStrategy::IntegratingVelocityTrackerStrategy(uint32_t degree_) : degree(degree_) {
    // empty
}

//------------------------------------------------------------------------------
void
IntegratingVelocityTrackerStrategy::clear() {
    this->pointerIds.clearAll();
}

//------------------------------------------------------------------------------
void
IntegratingVelocityTrackerStrategy::clearPointers(const std::set<int64_t>& ids) {
    this->pointerIds.removeAll(ids);
}

//------------------------------------------------------------------------------
void
IntegratingVelocityTrackerStrategy::addMovement(int64_t time, const PointerIdSet& ids, const glm::vec2* positions) {
    // visit the ids in insertion order, the i-th one with the i-th position
    int slots[PointerIdSet::MaxPointers];
    int n = 0;
    for (int s = 0; s < PointerIdSet::MaxPointers; s++) {
        if (ids.used[s]) {
            int k = n++;
            while (k > 0 && ids.order[slots[k - 1]] > ids.order[s]) {
                slots[k] = slots[k - 1];
                k--;
            }
            slots[k] = s;
        }
    }
    for (int i = 0; i < n; i++) {
        const int64_t id = ids.ids[slots[i]];
        State& state = this->states[id];
        const glm::vec2& pos = positions[i];
        if (this->pointerIds.contains(id)) {
            this->updateState(state, time, pos.x, pos.y);
        } else {
            this->initState(state, time, pos.x, pos.y);
        }
    }
    this->pointerIds = ids;
}

//------------------------------------------------------------------------------
bool
IntegratingVelocityTrackerStrategy::getEstimator(int64_t id, VelocityEstimator* out) const {
    out->clear();
    if (!this->pointerIds.contains(id)) {
        return false;
    }
    auto it = this->states.find(id);
    if (it == this->states.end()) {
        return false;
    }
    const State& state = it->second;
    out->time = state.updateTime;
    out->confidence = 1.0f;
    out->degree = state.degree;
    out->xCoeff[0] = state.xpos;
    out->xCoeff[1] = state.xvel;
    out->xCoeff[2] = state.xaccel * 0.5f;
    out->yCoeff[0] = state.ypos;
    out->yCoeff[1] = state.yvel;
    out->yCoeff[2] = state.yaccel * 0.5f;
    return true;
}

//------------------------------------------------------------------------------
void
IntegratingVelocityTrackerStrategy::initState(State& state, int64_t time, float xpos, float ypos) const {
    state = State();
    state.updateTime = time;
    state.xpos = xpos;
    state.ypos = ypos;
}

//------------------------------------------------------------------------------
void
IntegratingVelocityTrackerStrategy::updateState(State& state, int64_t time, float xpos, float ypos) const {
    if (time <= state.updateTime + MinTimeDeltaUs) {
        return;
    }
    const float dt = float((time - state.updateTime) * 1000) * 1e-9f;
    state.updateTime = time;

    const float xvel = (xpos - state.xpos) / dt;
    const float yvel = (ypos - state.ypos) / dt;
    if (state.degree == 0) {
        state.xvel = xvel;
        state.yvel = yvel;
        state.degree = 1;
    } else {
        const float alpha = dt / (FilterTimeConstant + dt);
        if (this->degree == 1) {
            state.xvel += (xvel - state.xvel) * alpha;
            state.yvel += (yvel - state.yvel) * alpha;
        } else {
            const float xaccel = (xvel - state.xvel) / dt;
            const float yaccel = (yvel - state.yvel) / dt;
            if (state.degree == 1) {
                state.xaccel = xaccel;
                state.yaccel = yaccel;
                state.degree = 2;
            } else {
                state.xaccel += (xaccel - state.xaccel) * alpha;
                state.yaccel += (yaccel - state.yaccel) * alpha;
            }
            state.xvel += (state.xaccel * dt) * alpha;
            state.yvel += (state.yaccel * dt) * alpha;
        }
    }
    state.xpos = xpos;
    state.ypos = ypos;
}

} // namespace _priv
} // namespace Oryol
