//------------------------------------------------------------------------------
//  inputMgrBase.cc
//------------------------------------------------------------------------------
#include "Input/private/inputMgrBase.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
inputMgrBase::inputMgrBase() {
    // The devices keep a raw pointer to a member of this object. The deleted copy operations
    // matter here: a copied manager would have devices that still point at the first one's
    // dispatcher.
    this->keyboard.dispatcher = &this->dispatcher;
    this->mouse.dispatcher = &this->dispatcher;
    this->touchpad.dispatcher = &this->dispatcher;
}

//------------------------------------------------------------------------------
inputMgrBase::~inputMgrBase() = default;

//------------------------------------------------------------------------------
void
inputMgrBase::setup(const InputSetup& setup) {
    // Both tap detectors are the same class and differ in this count, so it has to be set before
    // the first touch event arrives.
    this->singleTapDetector.numRequiredTaps = 1;
    this->doubleTapDetector.numRequiredTaps = 2;
    this->valid = true;
    this->inputSetup = setup;
    // An entry with the id "__default" replaces the fallback mapping instead of joining the table.
    // Mappings from an earlier setup stay unless the new setup names the same id.
    for (const auto& kvp : setup.GamepadMappings) {
        this->addGamepadMapping(kvp.key, kvp.value);
    }
}

//------------------------------------------------------------------------------
void
inputMgrBase::discard() {
    // Just the flag changes. Subscribers, device records and gamepad mappings keep their contents.
    this->valid = false;
}

//------------------------------------------------------------------------------
bool
inputMgrBase::isValid() const {
    return this->valid;
}

//------------------------------------------------------------------------------
void
inputMgrBase::reset() {
    // The Qt back end runs this once per frame from a post-run-loop callback. Records of devices
    // that are not attached are left untouched.
    if (this->keyboard.attached) {
        this->keyboard.reset();
    }
    if (this->mouse.attached) {
        this->mouse.reset();
    }
    if (this->touchpad.attached) {
        this->touchpad.reset();
    }
    for (Gamepad& pad : this->gamepad) {
        if (pad.attached) {
            pad.reset();
        }
    }
}

//------------------------------------------------------------------------------
Gfx*
inputMgrBase::gfx() const {
    // The context pointer starts out null and setup does not fill it in, so the owner has to set
    // it before this is called. The returned module can be null, which devicePixelRatio in the Qt
    // back end checks for.
    o_assert(this->appContext);
    return this->appContext->GetGfx();
}

//------------------------------------------------------------------------------
Core*
inputMgrBase::core() const {
    o_assert(this->appContext);
    return this->appContext->GetCore();
}

//------------------------------------------------------------------------------
int
inputMgrBase::subscribeEvents(inputDispatcher::inputEventCallback callback) {
    return this->dispatcher.subscribeEvents(std::move(callback));
}

//------------------------------------------------------------------------------
void
inputMgrBase::unsubscribeEvents(int id) {
    this->dispatcher.unsubscribeEvents(id);
}

//------------------------------------------------------------------------------
void
inputMgrBase::notifyEvent(const InputEvent& event) {
    this->dispatcher.notifyEvent(event);
}

//------------------------------------------------------------------------------
int
inputMgrBase::notifyPointerLock(const InputEvent& event) {
    return this->dispatcher.notifyPointerLock(event);
}

//------------------------------------------------------------------------------
void
inputMgrBase::onTouchEvent(const touchEvent& event) {
    Touchpad& pad = this->touchpad;
    // Leaving here also keeps the event from the detectors, so their state does not advance while
    // no touchpad is attached.
    if (!pad.attached) {
        return;
    }
    // Stored ahead of the gesture handlers, so the record already carries this event's time when
    // they run.
    pad.time = event.time;
    if (this->inputSetup.PanEnabled) {
        // The detector has to see the event first, because the cases below read the position and
        // startPosition it leaves behind.
        switch (this->panGestureDetector.detect(event)) {
            case gestureState::start:
                pad.onPanningStarted(this->panGestureDetector.position, this->panGestureDetector.startPosition);
                break;
            case gestureState::move:
                pad.onPanning(this->panGestureDetector.position, this->panGestureDetector.startPosition);
                break;
            case gestureState::end:
                pad.onPanningEnded(this->panGestureDetector.position, this->panGestureDetector.startPosition);
                break;
            default:
                // The detector reports no pan although the record still says one is running, so
                // the pan was broken off and subscribers must hear of it. Without the test, each
                // event outside a pan would report a cancel.
                if (pad.panning) {
                    pad.onPanningCancelled();
                }
                break;
        }
        // A valid start event in the pan detector means a finger is being followed. Both touched
        // and the first position come from that detector, so they are read after detect.
        pad.touched = this->panGestureDetector.startEvent.type != touchEvent::invalid;
        pad.position[0] = this->panGestureDetector.position;
        if (event.type == touchEvent::began) {
            pad.onTouchBegan(event.points[0].pos);
        }
    }
    // The enabled flag comes first, so a disabled detector is not fed at all and collects no taps.
    if (this->inputSetup.TapEnabled && gestureState::action == this->singleTapDetector.detect(event)) {
        pad.onTapped(this->singleTapDetector.position);
    }
    // This detector counts on its own. A single tap reported above does not hold back a double tap
    // from the same event, nor the other way round.
    if (this->inputSetup.DoubleTapEnabled && gestureState::action == this->doubleTapDetector.detect(event)) {
        pad.onDoubleTapped(this->doubleTapDetector.position);
    }
    if (this->inputSetup.PinchEnabled) {
        // A reference and not a copy, so the cases see the positions that detect writes in the
        // switch below.
        const pinchDetector& pinch = this->pinchGestureDetector;
        switch (this->pinchGestureDetector.detect(event)) {
            case gestureState::start:
                pad.onPinchingStarted(pinch.position0, pinch.position1, pinch.startPosition0, pinch.startPosition1);
                break;
            case gestureState::move:
                pad.onPinching(pinch.position0, pinch.position1, pinch.startPosition0, pinch.startPosition1);
                break;
            case gestureState::end:
                pad.onPinchingEnded(pinch.position0, pinch.position1, pinch.startPosition0, pinch.startPosition1);
                break;
            default:
                // Same rule as for panning: a cancel is sent just when the record still marks a
                // pinch as running.
                if (pad.pinching) {
                    pad.onPinchingCancelled();
                }
                break;
        }
    }
}

//------------------------------------------------------------------------------
void
inputMgrBase::addGamepadMapping(const StringAtom& id, const GamepadMapping& mapping) {
    if (id == "__default") {
        this->defaultGamepadMapping = mapping;
        return;
    }
    // Overwriting in place means that the last mapping registered for an id wins and the table
    // holds one entry per id.
    const int index = this->gamepadMappings.FindIndex(id);
    if (index >= 0) {
        this->gamepadMappings.ValueAtIndex(index) = mapping;
    } else {
        this->gamepadMappings.Add(id, mapping);
    }
}

//------------------------------------------------------------------------------
const GamepadMapping&
inputMgrBase::gamepadMapping(const StringAtom& id) const {
    const int index = this->gamepadMappings.FindIndex(id);
    if (index >= 0) {
        return this->gamepadMappings.ValueAtIndex(index);
    }
    // An unknown id is no error. The result is a reference into the manager, so a later
    // addGamepadMapping can change what the caller sees through it.
    return this->defaultGamepadMapping;
}

} // namespace _priv
} // namespace Oryol
