/*
 * Holds one gamepad's raw state as three 32-bit button masks and an array of axis values, and
 * answers queries on it either by raw index or by logical button and axis. Logical queries first
 * look up the raw index in the mapping and then read the same masks and axes, so both kinds see
 * the same frame. The state is written from outside through the public fields, with reset()
 * clearing the per-frame part.
 */
#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Gamepad
    @brief raw state of one gamepad and its mapping onto logical buttons and axes
*/
#include "Core/String/StringAtom.h"
#include "Input/GamepadMapping.h"
#include <cstdint>

namespace Oryol {

class Gamepad {
public:
    static constexpr int MaxNumRawButtons = 32;
    static constexpr int MaxNumRawAxes = 16;

    /// per-frame reset
    void reset() {
        // pressed is left as it is, so a held button stays held across frames, while axes fall
        // back to 0 until they are written again.
        this->down = 0;
        this->up = 0;
        for (float& a : this->axes) {
            a = 0.0f;
        }
    }

    // rawButton must be 0 to 31, because shifting a 32-bit value by more is undefined.
    bool ButtonPressed(int rawButton) const { return 0 != (this->pressed & (1u << rawButton)); }
    bool ButtonDown(int rawButton) const { return 0 != (this->down & (1u << rawButton)); }
    bool ButtonUp(int rawButton) const { return 0 != (this->up & (1u << rawButton)); }
    float AxisValue(int rawAxis) const { return this->axes[rawAxis]; }

    /// logical button through the mapping
    bool MappedButtonPressed(GamepadGizmo::Button btn) const { return this->mappedBit(this->pressed, btn); }
    bool MappedButtonDown(GamepadGizmo::Button btn) const { return this->mappedBit(this->down, btn); }
    bool MappedButtonUp(GamepadGizmo::Button btn) const { return this->mappedBit(this->up, btn); }
    /// logical axis through the mapping, 0 when unmapped
    float MappedAxisValue(GamepadGizmo::Axis axis) const {
        const GamepadMapping::axisMapping& m = this->mapping.axes[axis];
        if (m.axis == -1) {
            return 0.0f;
        }
        // With scale 0.5 and bias 0.5, a raw range of -1 to 1 becomes 0 to 1: -1 gives 0, and 0
        // gives 0.5.
        return this->axes[m.axis] * m.scale + m.bias;
    }

    bool attached = false;
    StringAtom typeId;
    uint32_t down = 0;
    uint32_t up = 0;
    uint32_t pressed = 0;
    float axes[MaxNumRawAxes] = {};
    GamepadMapping mapping;

private:
    bool mappedBit(uint32_t mask, GamepadGizmo::Button btn) const {
        const int32_t raw = this->mapping.buttons[btn];
        if (raw == -1) {
            return false;
        }
        return 0 != (mask & (1u << (raw % 32)));
    }
};

} // namespace Oryol
