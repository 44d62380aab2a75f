//------------------------------------------------------------------------------
//  Input.cc
//------------------------------------------------------------------------------
#include "Input/Input.h"
#include "Input/private/inputMgr.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"

namespace Oryol {

namespace {
// every AppContext of a program that uses the input module gets a facade
Input*
createInput(AppContext*) {
    // The context is not needed yet; it reaches the facade later through Setup().
    return new Input();
}
void
destroyInput(Input* input) {
    // Runs the destructor, which discards first if the module is still set up.
    delete input;
}
// The namespace-scope object below runs this constructor during program start-up, so linking this
// file in is enough to register the factory. Its order relative to static objects in other source
// files is unspecified.
struct inputRegistrar {
    inputRegistrar() { AppContext::SetInputFactory(&createInput, &destroyInput); }
} registrar;
} // anonymous namespace

//------------------------------------------------------------------------------
Input::Input() = default;

//------------------------------------------------------------------------------
Input::~Input() {
    // the owner discards before it deletes; never leave a manager hooked up to
    // the bridge (the discard copes with a core that is already gone)
    if (this->mgr) {
        this->Discard();
    }
}

//------------------------------------------------------------------------------
void
Input::Setup(AppContext* ctx, const InputSetup& setup) {
    // One manager at a time: a second Setup() needs a Discard() in between, which sets the pointer
    // back to null.
    o_assert(!this->mgr);
    this->mgr = new _priv::inputMgr();
    // Assigned before setup() runs, so the manager already knows its context while it sets itself
    // up.
    this->mgr->appContext = ctx;
    this->appContext = ctx;
    this->mgr->setup(setup);
}

//------------------------------------------------------------------------------
void
Input::Discard() {
    o_assert(this->mgr);
    // Must come before the delete, since it writes through the manager. Clearing first also means
    // the handler can no longer be called while the manager is being discarded.
    this->ClearPointerLockHandler();
    this->mgr->discard();
    delete this->mgr;
    // The null pointer makes IsValid() false, permits another Setup() and keeps the destructor
    // from discarding a second time.
    this->mgr = nullptr;
}

//------------------------------------------------------------------------------
bool
Input::IsValid() const {
    return nullptr != this->mgr;
}

//------------------------------------------------------------------------------
int
Input::SubscribeEvents(EventCallback callback) {
    // The callback is taken by value and moved on, so whatever it captured is not copied again
    // here. Keep the returned id, as it is what UnsubscribeEvents() takes.
    return this->mgr->subscribeEvents(std::move(callback));
}

//------------------------------------------------------------------------------
void
Input::UnsubscribeEvents(int id) {
    this->mgr->unsubscribeEvents(id);
}

//------------------------------------------------------------------------------
void
Input::SetPointerLockHandler(PointerLockCallback handler) {
    // There is a single handler slot, so a new handler displaces the previous one. Passing an
    // empty function has the same effect as clearing.
    this->mgr->dispatcher.pointerLockHandler = std::move(handler);
}

//------------------------------------------------------------------------------
void
Input::ClearPointerLockHandler() {
    // Leaves an empty std::function, which tests false and throws std::bad_function_call if it is
    // called, so callers have to test it first.
    this->mgr->dispatcher.pointerLockHandler = nullptr;
}

bool
Input::KeyboardAttached() const {
    // Like the state getters below, this reads the manager's device state directly and caches
    // nothing, so the answer follows the manager's updates.
    return this->mgr->keyboard.attached;
}
bool
Input::KeyPressed(Key::Code key) const {
    return this->mgr->keyboard.KeyPressed(key);
}
bool
Input::KeyDown(Key::Code key) const {
    return this->mgr->keyboard.KeyDown(key);
}
bool
Input::KeyUp(Key::Code key) const {
    return this->mgr->keyboard.KeyUp(key);
}
bool
Input::KeyRepeat(Key::Code key) const {
    return this->mgr->keyboard.KeyRepeat(key);
}
bool
Input::AnyKeyPressed() const {
    return this->mgr->keyboard.AnyKeyPressed();
}
bool
Input::AnyKeyDown() const {
    return this->mgr->keyboard.AnyKeyDown();
}
bool
Input::AnyKeyUp() const {
    return this->mgr->keyboard.AnyKeyUp();
}
bool
Input::AnyKeyRepeat() const {
    return this->mgr->keyboard.AnyKeyRepeat();
}
const uint16_t*
Input::Text() const {
    // The pointer is passed on without copying the text. Callers that need the characters beyond
    // this frame should copy them.
    return this->mgr->keyboard.Text();
}

bool
Input::MouseAttached() const {
    return this->mgr->mouse.attached;
}
bool
Input::MouseButtonPressed(MouseButton::Code btn) const {
    return this->mgr->mouse.ButtonPressed(btn);
}
bool
Input::MouseButtonDown(MouseButton::Code btn) const {
    return this->mgr->mouse.ButtonDown(btn);
}
bool
Input::MouseButtonUp(MouseButton::Code btn) const {
    return this->mgr->mouse.ButtonUp(btn);
}
const glm::vec2&
Input::MousePosition() const {
    // A reference to the manager's own vector, as with the other vector getters: it shows later
    // updates in place and must not be used after Discard(). Copy the value to compare it between
    // frames.
    return this->mgr->mouse.position;
}
const glm::vec2&
Input::MouseMovement() const {
    return this->mgr->mouse.movement;
}
const glm::vec2&
Input::MouseScroll() const {
    return this->mgr->mouse.scroll;
}

bool
Input::TouchpadAttached() const {
    return this->mgr->touchpad.attached;
}
bool
Input::Touched() const {
    return this->mgr->touchpad.touched;
}
bool
Input::Tapped() const {
    return this->mgr->touchpad.tapped;
}
bool
Input::DoubleTapped() const {
    return this->mgr->touchpad.doubleTapped;
}
bool
Input::PanningStarted() const {
    return this->mgr->touchpad.panningStarted;
}
bool
Input::Panning() const {
    return this->mgr->touchpad.panning;
}
bool
Input::PanningEnded() const {
    return this->mgr->touchpad.panningEnded;
}
bool
Input::PinchingStarted() const {
    return this->mgr->touchpad.pinchingStarted;
}
bool
Input::Pinching() const {
    return this->mgr->touchpad.pinching;
}
bool
Input::PinchingEnded() const {
    return this->mgr->touchpad.pinchingEnded;
}
const glm::vec2&
Input::TouchPosition(int i) const {
    // The index goes straight into the array, here and in the next two getters, so the caller has
    // to keep it in range.
    return this->mgr->touchpad.position[i];
}
const glm::vec2&
Input::TouchMovement(int i) const {
    return this->mgr->touchpad.movement[i];
}
const glm::vec2&
Input::TouchStartPosition(int i) const {
    return this->mgr->touchpad.startPosition[i];
}

bool
Input::SensorsAttached() const {
    return this->mgr->sensors.attached;
}
const glm::vec3&
Input::Acceleration() const {
    // Also a reference into the manager, with the same lifetime as the mouse vectors.
    return this->mgr->sensors.acceleration;
}
const glm::vec3&
Input::YawPitchRoll() const {
    return this->mgr->sensors.yawPitchRoll;
}

void
Input::AddGamepadMapping(const StringAtom& id, const GamepadMapping& mapping) {
    this->mgr->addGamepadMapping(id, mapping);
}
bool
Input::GamepadAttached(int g) const {
    // g picks the manager's gamepad slot without a range check, in this and all the gamepad
    // getters below.
    return this->mgr->gamepad[g].attached;
}
StringAtom
Input::GamepadTypeId(int g) const {
    // Returned by value, unlike the vectors above, so the result does not refer back to the
    // manager.
    return this->mgr->gamepad[g].typeId;
}
bool
Input::GamepadButtonPressed(int g, GamepadGizmo::Button b) const {
    // Goes through the gamepad's mapping; a logical button mapped to -1 answers false, the same as
    // one that is not pressed.
    return this->mgr->gamepad[g].MappedButtonPressed(b);
}
bool
Input::GamepadButtonDown(int g, GamepadGizmo::Button b) const {
    return this->mgr->gamepad[g].MappedButtonDown(b);
}
bool
Input::GamepadButtonUp(int g, GamepadGizmo::Button b) const {
    return this->mgr->gamepad[g].MappedButtonUp(b);
}
float
Input::GamepadAxisValue(int g, GamepadGizmo::Axis a) const {
    // The result is raw * scale + bias, or 0 without the bias when the axis is unmapped.
    return this->mgr->gamepad[g].MappedAxisValue(a);
}
bool
Input::GamepadRawButtonPressed(int g, int b) const {
    // The raw getters bypass the mapping, so b is the device's own button number and must be 0 to
    // 31.
    return this->mgr->gamepad[g].ButtonPressed(b);
}
bool
Input::GamepadRawButtonDown(int g, int b) const {
    return this->mgr->gamepad[g].ButtonDown(b);
}
bool
Input::GamepadRawButtonUp(int g, int b) const {
    return this->mgr->gamepad[g].ButtonUp(b);
}
float
Input::GamepadRawAxisValue(int g, int a) const {
    // Gives the stored value without scale or bias; a must be 0 to 15.
    return this->mgr->gamepad[g].AxisValue(a);
}

} // namespace Oryol
