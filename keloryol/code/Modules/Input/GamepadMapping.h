#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::GamepadMapping
    @brief maps the raw buttons and axes of a gamepad type onto logical ones

    @class Oryol::GamepadGizmo
    @brief logical gamepad buttons and axes
*/
#include <cstdint>

namespace Oryol {

class GamepadGizmo {
public:
    enum Button : int32_t {
        A = 0,
        B,
        X,
        Y,
        LeftBumper,
        RightBumper,
        LeftTrigger,
        RightTrigger,
        Back,
        Start,
        LeftStick,
        RightStick,
        DPadUp,
        DPadDown,
        DPadLeft,
        DPadRight,
        Home,

        NumButtons,
    };
    enum Axis : int32_t {
        LeftStickHori = 0,
        LeftStickVert,
        RightStickHori,
        RightStickVert,
        LeftTriggerAxis,
        RightTriggerAxis,

        NumAxes,
    };
};

class GamepadMapping {
public:
    /// raw button index per logical button, -1 unmapped
    int32_t buttons[GamepadGizmo::NumButtons];
    /// raw axis per logical axis, with value = raw * scale + bias
    struct axisMapping {
        int32_t axis = -1;
        float scale = 1.0f;
        float bias = 0.0f;
    } axes[GamepadGizmo::NumAxes];

    GamepadMapping() {
        for (int32_t& b : this->buttons) {
            b = -1;
        }
    }
};

} // namespace Oryol
