#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Input
    @brief the input module of one AppContext

    All methods run on the owning App's render thread. Everything except
    Setup and IsValid needs a prior Setup. The state getters check no ranges.
*/
#include "Input/InputEvent.h"
#include "Input/InputSetup.h"
#include "Input/GamepadMapping.h"
#include "Core/String/StringAtom.h"
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <functional>

namespace Oryol {
class AppContext;
namespace _priv {
class inputMgr;
}

class Input {
public:
    using EventCallback = std::function<void(const InputEvent&)>;
    using PointerLockCallback = std::function<int(const InputEvent&)>;

    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    /// set up the module for a context
    void Setup(AppContext* ctx, const InputSetup& setup = InputSetup());
    /// tear it down
    void Discard();
    /// true while set up
    bool IsValid() const;

    /// subscribe to input events, returns the subscription id (1, 2, ...)
    int SubscribeEvents(EventCallback callback);
    /// unsubscribe (unknown ids are ignored)
    void UnsubscribeEvents(int id);
    /// replace the pointer-lock handler
    void SetPointerLockHandler(PointerLockCallback handler);
    /// remove the pointer-lock handler
    void ClearPointerLockHandler();

    bool KeyboardAttached() const;
    bool KeyPressed(Key::Code key) const;
    bool KeyDown(Key::Code key) const;
    bool KeyUp(Key::Code key) const;
    bool KeyRepeat(Key::Code key) const;
    bool AnyKeyPressed() const;
    bool AnyKeyDown() const;
    bool AnyKeyUp() const;
    bool AnyKeyRepeat() const;
    /// NUL-terminated characters entered this frame
    const uint16_t* Text() const;

    bool MouseAttached() const;
    bool MouseButtonPressed(MouseButton::Code btn) const;
    bool MouseButtonDown(MouseButton::Code btn) const;
    bool MouseButtonUp(MouseButton::Code btn) const;
    const glm::vec2& MousePosition() const;
    const glm::vec2& MouseMovement() const;
    const glm::vec2& MouseScroll() const;

    bool TouchpadAttached() const;
    bool Touched() const;
    bool Tapped() const;
    bool DoubleTapped() const;
    bool PanningStarted() const;
    bool Panning() const;
    bool PanningEnded() const;
    bool PinchingStarted() const;
    bool Pinching() const;
    bool PinchingEnded() const;
    const glm::vec2& TouchPosition(int touchIndex) const;
    const glm::vec2& TouchMovement(int touchIndex) const;
    const glm::vec2& TouchStartPosition(int touchIndex) const;

    bool SensorsAttached() const;
    const glm::vec3& Acceleration() const;
    const glm::vec3& YawPitchRoll() const;

    void AddGamepadMapping(const StringAtom& id, const GamepadMapping& mapping);
    bool GamepadAttached(int gamepadIndex) const;
    StringAtom GamepadTypeId(int gamepadIndex) const;
    bool GamepadButtonPressed(int gamepadIndex, GamepadGizmo::Button btn) const;
    bool GamepadButtonDown(int gamepadIndex, GamepadGizmo::Button btn) const;
    bool GamepadButtonUp(int gamepadIndex, GamepadGizmo::Button btn) const;
    float GamepadAxisValue(int gamepadIndex, GamepadGizmo::Axis axis) const;
    bool GamepadRawButtonPressed(int gamepadIndex, int rawButton) const;
    bool GamepadRawButtonDown(int gamepadIndex, int rawButton) const;
    bool GamepadRawButtonUp(int gamepadIndex, int rawButton) const;
    float GamepadRawAxisValue(int gamepadIndex, int rawAxis) const;

    /// the manager (engine-internal: back ends and tests)
    _priv::inputMgr* Manager() const { return this->mgr; }

private:
    _priv::inputMgr* mgr = nullptr;
    AppContext* appContext = nullptr;
};

} // namespace Oryol
