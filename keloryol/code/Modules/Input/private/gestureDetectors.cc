//------------------------------------------------------------------------------
//  gestureDetectors.cc
//  The tap, pan and pinch detectors.
//------------------------------------------------------------------------------
#include "Input/private/tapDetector.h"
#include "Input/private/panDetector.h"
#include "Input/private/pinchDetector.h"
#include "Core/Assertion.h"
#include <glm/geometric.hpp>

namespace Oryol {
namespace _priv {

namespace {

double
millisBetween(const touchEvent& later, const touchEvent& earlier) {
    // Event times are in microseconds; the result keeps fractions of a millisecond.
    return double(later.time - earlier.time) / 1000.0;
}

float
distanceSq(const glm::vec2& a, const glm::vec2& b) {
    // The squared length spares a square root, so callers compare it with squared limits.
    const glm::vec2 d = a - b;
    return glm::dot(d, d);
}

} // anonymous namespace

//------------------------------------------------------------------------------
gestureState
tapDetector::detect(const touchEvent& ev) {
    // A second finger or a cancel abandons the whole sequence, including the taps counted so far.
    if (ev.numTouches > 1 || ev.type == touchEvent::cancelled) {
        this->reset();
        return gestureState::none;
    }
    if (ev.type == touchEvent::began) {
        // Here tapEvent is the release of the previous tap. A press that comes too late or too far
        // away starts the count again. After a timeout the distance test runs against the emptied
        // event, but it can only reset once more.
        if (this->tapCount > 0) {
            if (millisBetween(ev, this->tapEvent) >= TimeoutMs) {
                this->reset();
            }
            if (distanceSq(ev.points[0].pos, this->tapEvent.points[0].pos) >= MaxDistanceSq) {
                this->reset();
            }
        }
        // From here until the release tapEvent is the press, against which duration and movement
        // are measured.
        this->tapEvent = ev;
        return gestureState::none;
    }
    if (ev.type == touchEvent::ended && millisBetween(ev, this->tapEvent) < MaxDurationMs &&
        distanceSq(ev.points[0].pos, this->tapEvent.points[0].pos) < MaxMovementSq) {
        this->tapCount++;
        // The release replaces the press, so the next press is timed from the end of this tap.
        this->tapEvent = ev;
        // With two required taps the first release leaves the count at 1 and returns none, and the
        // second returns action. The reset makes a third tap start a new sequence.
        if (this->tapCount == this->numRequiredTaps) {
            this->reset();
            this->position = ev.points[0].pos;
            return gestureState::action;
        }
    }
    return gestureState::none;
}

//------------------------------------------------------------------------------
void
tapDetector::reset() {
    if (this->tapEvent.type != touchEvent::invalid) {
        this->tapEvent = touchEvent();
    }
    this->tapCount = 0;
}

//------------------------------------------------------------------------------
gestureState
panDetector::detect(const touchEvent& ev) {
    // A pan lives only while exactly one finger is down and it is the finger that started it;
    // anything else drops the pan without reporting an end.
    if (ev.type == touchEvent::cancelled || ev.numTouches != 1 ||
        (this->startEvent.type != touchEvent::invalid && !this->startEvent.sameTouches(ev))) {
        this->reset();
        return gestureState::none;
    }
    switch (ev.type) {
        case touchEvent::began:
            this->startEvent = ev;
            this->position = this->startPosition = ev.points[0].pos;
            this->panning = false;
            return gestureState::none;
        case touchEvent::moved:
            if (this->startEvent.type != touchEvent::invalid) {
                const touchEvent::point* p = ev.findPoint(this->startEvent.points[0].identifier);
                if (!p) {
                    // repeated identifiers can pass the same-touches test; give up the pan
                    this->reset();
                    return gestureState::none;
                }
                // The position follows the finger even below the movement limit, so a caller told
                // of the start already sees the current place, while startPosition stays at the
                // press.
                this->position = p->pos;
                if (this->panning) {
                    return gestureState::move;
                }
                // Measured from the press, not from the last event, so a slow drag also adds up to
                // a start. This is reported once, and later moves return move.
                if (distanceSq(this->position, this->startPosition) >= MinMovementSq) {
                    this->panning = true;
                    return gestureState::start;
                }
            }
            return gestureState::none;
        case touchEvent::ended:
            if (this->panning) {
                // The lookup has to come before the reset, which wipes the identifier in
                // startEvent.
                const touchEvent::point* p = ev.findPoint(this->startEvent.points[0].identifier);
                this->reset();
                if (!p) {
                    return gestureState::none;
                }
                this->position = p->pos;
                return gestureState::end;
            }
            // The finger was lifted before the limit was reached, so no start was reported and no
            // end is due.
            this->reset();
            return gestureState::none;
        default:
            return gestureState::none;
    }
}

//------------------------------------------------------------------------------
void
panDetector::reset() {
    if (this->startEvent.type != touchEvent::invalid) {
        this->startEvent = touchEvent();
    }
    this->panning = false;
}

//------------------------------------------------------------------------------
gestureState
pinchDetector::detect(const touchEvent& newEvent) {
    o_assert(newEvent.numTouches > 0);
    // An ended event is exempt from the two-finger count; began and moved need exactly two. Once a
    // pinch has started, the touches must also match those of its first event.
    if (newEvent.type == touchEvent::cancelled || (newEvent.type != touchEvent::ended && newEvent.numTouches != 2) ||
        (this->startEvent.type != touchEvent::invalid && !this->startEvent.sameTouches(newEvent))) {
        this->reset();
        return gestureState::none;
    }
    switch (newEvent.type) {
        case touchEvent::began:
            this->startEvent = newEvent;
            // The count test above guarantees that both points exist here.
            this->startPosition0 = this->position0 = newEvent.points[0].pos;
            this->startPosition1 = this->position1 = newEvent.points[1].pos;
            return gestureState::start;
        case touchEvent::moved:
        case touchEvent::ended:
            if (this->startEvent.type != touchEvent::invalid) {
                // Fingers are matched by identifier, not by index, so position0 and position1 stay
                // with their fingers even if the points change places.
                const touchEvent::point* p0 = newEvent.findPoint(this->startEvent.points[0].identifier);
                const touchEvent::point* p1 = newEvent.findPoint(this->startEvent.points[1].identifier);
                if (!p0 || !p1) {
                    this->reset();
                    return gestureState::none;
                }
                this->position0 = p0->pos;
                this->position1 = p1->pos;
                // Both positions are already updated, so the end is reported with the final places
                // of the fingers.
                if (newEvent.type == touchEvent::ended) {
                    this->reset();
                    return gestureState::end;
                }
                return gestureState::move;
            }
            // No pinch is under way, for instance after a reset, so the event is ignored until the
            // next began.
            return gestureState::none;
        default:
            return gestureState::none;
    }
}

//------------------------------------------------------------------------------
void
pinchDetector::reset() {
    // An invalid startEvent is what marks the detector as idle; the positions keep their last
    // values.
    if (this->startEvent.type != touchEvent::invalid) {
        this->startEvent = touchEvent();
    }
}

} // namespace _priv
} // namespace Oryol
