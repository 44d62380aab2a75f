#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::inputMgrBase
    @brief platform-independent input manager: device records, subscribers,
           gesture detectors and gamepad mappings

    Everything here belongs to the owning App's render thread.
*/
#include "Input/Keyboard.h"
#include "Input/Mouse.h"
#include "Input/Touchpad.h"
#include "Input/Sensors.h"
#include "Input/Gamepad.h"
#include "Input/InputSetup.h"
#include "Input/private/inputDispatcher.h"
#include "Input/private/tapDetector.h"
#include "Input/private/panDetector.h"
#include "Input/private/pinchDetector.h"

namespace Oryol {
class AppContext;
class Gfx;
class Core;
namespace _priv {

class inputMgrBase {
public:
    static constexpr int MaxNumGamepads = 4;

    inputMgrBase();
    ~inputMgrBase();
    inputMgrBase(const inputMgrBase&) = delete;
    inputMgrBase& operator=(const inputMgrBase&) = delete;

    /// set up the manager
    void setup(const InputSetup& setup);
    /// discard the manager
    void discard();
    /// true between setup and discard
    bool isValid() const;
    /// per-frame reset of the attached devices
    void reset();

    /// the owning context's graphics module
    Gfx* gfx() const;
    /// the owning context's core module
    Core* core() const;

    int subscribeEvents(inputDispatcher::inputEventCallback callback);
    void unsubscribeEvents(int id);
    void notifyEvent(const InputEvent& event);
    int notifyPointerLock(const InputEvent& event);

    /// a touch input of a touch back end
    void onTouchEvent(const touchEvent& event);

    /// register a gamepad mapping ("__default" replaces the default mapping)
    void addGamepadMapping(const StringAtom& id, const GamepadMapping& mapping);
    /// the mapping of a gamepad type, the default one when unregistered
    const GamepadMapping& gamepadMapping(const StringAtom& id) const;

    Keyboard keyboard;
    Mouse mouse;
    Touchpad touchpad;
    Sensors sensors;
    Gamepad gamepad[MaxNumGamepads];
    bool valid = false;
    InputSetup inputSetup;
    inputDispatcher dispatcher;
    tapDetector singleTapDetector;
    tapDetector doubleTapDetector;
    panDetector panGestureDetector;
    pinchDetector pinchGestureDetector;
    GamepadMapping defaultGamepadMapping;
    Map<StringAtom, GamepadMapping> gamepadMappings;
    AppContext* appContext = nullptr;
};

} // namespace _priv
} // namespace Oryol
