//------------------------------------------------------------------------------
//  VelocityTracker.cc
//------------------------------------------------------------------------------
#include "Input/private/VelocityTracker.h"
#include "Input/private/IntegratingVelocityTrackerStrategy.h"
#include "Input/private/LeastSquaresVelocityTrackerStrategy.h"
#include "Input/private/LegacyVelocityTrackerStrategy.h"
#include "Input/InputEvent.h"
#include "Core/Assertion.h"
#include <cstring>

namespace Oryol {
namespace _priv {

// Has to be a name that createStrategy() knows, since the constructor treats an unknown one as
// fatal.
const char* const VelocityTracker::DefaultStrategy = "int2";

namespace {
// a pause this long means the pointer stopped: what came before is forgotten
constexpr int64_t AssumePointerStoppedUs = 40000;
}

//------------------------------------------------------------------------------
VelocityTracker::VelocityTracker(const char* name) {
    this->strategy = createStrategy(name);
    if (!this->strategy) {
        o_error("configure stragegy failed: %s\n", name ? name : "(null)");
    }
}

//------------------------------------------------------------------------------
VelocityTracker::~VelocityTracker() = default;

//------------------------------------------------------------------------------
std::unique_ptr<VelocityTrackerStrategy>
VelocityTracker::createStrategy(const char* name) {
    using LSQ = LeastSquaresVelocityTrackerStrategy;
    // strcmp must not be given a null pointer, so null is handled first, as an unknown name.
    if (!name) {
        return nullptr;
    }
    // The number passed on is the degree of the polynomial; the plain lsq names leave the
    // weighting at WeightingNone.
    if (!std::strcmp(name, "lsq1")) {
        return std::make_unique<LSQ>(1);
    }
    if (!std::strcmp(name, "lsq2")) {
        return std::make_unique<LSQ>(2);
    }
    if (!std::strcmp(name, "lsq3")) {
        return std::make_unique<LSQ>(3);
    }
    if (!std::strcmp(name, "wlsq2-delta")) {
        return std::make_unique<LSQ>(2, LSQ::WeightingDelta);
    }
    if (!std::strcmp(name, "wlsq2-central")) {
        return std::make_unique<LSQ>(2, LSQ::WeightingCentral);
    }
    if (!std::strcmp(name, "wlsq2-recent")) {
        return std::make_unique<LSQ>(2, LSQ::WeightingRecent);
    }
    if (!std::strcmp(name, "int1")) {
        return std::make_unique<IntegratingVelocityTrackerStrategy>(1);
    }
    if (!std::strcmp(name, "int2")) {
        return std::make_unique<IntegratingVelocityTrackerStrategy>(2);
    }
    if (!std::strcmp(name, "legacy")) {
        return std::make_unique<LegacyVelocityTrackerStrategy>();
    }
    return nullptr;
}

//------------------------------------------------------------------------------
bool
VelocityTracker::configureStrategy(const char* name) {
    // The new strategy is made before the old one is let go, so a bad name leaves the tracker
    // working as before. On success the gathered movements go with the old strategy, while the
    // current and active pointer ids stay.
    std::unique_ptr<VelocityTrackerStrategy> s = createStrategy(name);
    if (!s) {
        return false;
    }
    this->strategy = std::move(s);
    return true;
}

//------------------------------------------------------------------------------
void
VelocityTracker::clear() {
    // lastEventTime keeps its value. That does no harm, because with no current ids the pause test
    // in addMovement() cannot find a shared pointer.
    this->currentPointerIds.clearAll();
    this->activePointerId = -1;
    this->strategy->clear();
}

//------------------------------------------------------------------------------
void
VelocityTracker::clearPointers(const std::set<int64_t>& ids) {
    // The ids must go before a new active pointer is picked, or first() could return one that is
    // being removed.
    this->currentPointerIds.removeAll(ids);
    if (this->activePointerId >= 0 && ids.count(this->activePointerId)) {
        // The earliest added of the remaining pointers takes over. The count is checked because
        // first() is fatal on an empty set.
        this->activePointerId = this->currentPointerIds.count() > 0 ? this->currentPointerIds.first() : -1;
    }
    this->strategy->clearPointers(ids);
}

//------------------------------------------------------------------------------
void
VelocityTracker::addMovement(int64_t time, const PointerIdSet& ids, const glm::vec2* positions) {
    // Looks for a pointer that is in both the previous and the new movement; this has to happen
    // before currentPointerIds is overwritten.
    bool samePointer = false;
    for (int i = 0; i < PointerIdSet::MaxPointers; i++) {
        if (ids.used[i] && this->currentPointerIds.contains(ids.ids[i])) {
            samePointer = true;
            break;
        }
    }
    // With a last event at 100000, a movement at 140000 clears the strategy and one at 139999 does
    // not. The clear comes before the new movement is added, so that one becomes the first sample
    // of the fresh history.
    if (samePointer && time >= this->lastEventTime + AssumePointerStoppedUs) {
        this->strategy->clear();
    }
    this->lastEventTime = time;
    this->currentPointerIds = ids;
    // The active pointer is kept as long as it is still down; otherwise the earliest added id of
    // the new set takes its place, or -1 when the set is empty.
    if (this->activePointerId < 0 || !ids.contains(this->activePointerId)) {
        this->activePointerId = ids.count() > 0 ? ids.first() : -1;
    }
    this->strategy->addMovement(time, ids, positions);
}

//------------------------------------------------------------------------------
void
VelocityTracker::addMovement(const InputEvent& event) {
    switch (event.Type) {
        case InputEvent::Type::PanningStarted:
            // A new pan must not inherit speed from the previous one. The starting position is
            // then added like any other.
            this->clear();
            // fallthrough
        case InputEvent::Type::Panning:
        case InputEvent::Type::PanningEnded: {
            // A pan is tracked as one pointer with id 0. In an empty set it takes slot 0, which
            // matches positions[0].
            PointerIdSet ids;
            ids.add(0);
            glm::vec2 positions[PointerIdSet::MaxPointers];
            positions[0] = event.TouchPosition[0];
            this->addMovement(event.Time, ids, positions);
            break;
        }
        default:
            break;
    }
}

//------------------------------------------------------------------------------
bool
VelocityTracker::getEstimator(int64_t id, VelocityEstimator* outEstimator) const {
    return this->strategy->getEstimator(id, outEstimator);
}

//------------------------------------------------------------------------------
bool
VelocityTracker::getVelocity(int64_t id, float* outVx, float* outVy) const {
    VelocityEstimator estimator;
    // A degree of 0 means that only the position is known, so it counts as having no velocity.
    if (this->strategy->getEstimator(id, &estimator) && estimator.degree >= 1) {
        *outVx = estimator.xCoeff[1];
        *outVy = estimator.yCoeff[1];
        return true;
    }
    *outVx = 0.0f;
    *outVy = 0.0f;
    return false;
}

} // namespace _priv
} // namespace Oryol
