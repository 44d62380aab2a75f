#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Mouse
    @brief mouse state of the input module, and its handlers

    A left-button drag is also reported as a pan; when it ends with a
    measurable speed a fling follows. Button bits: 0 down this frame,
    1 up this frame, 2 held.
*/
#include "Input/MouseButton.h"
#include "Input/private/VelocityTracker.h"
#include <glm/vec2.hpp>
#include <cstdint>

namespace Oryol {
namespace _priv {
class inputDispatcher;
}

class Mouse {
public:
    enum : uint8_t {
        Down = 1 << 0,
        Up = 1 << 1,
        Pressed = 1 << 2,
    };

    /// moved to a position; movement is derived from the previous one
    void onPosMov(const glm::vec2& pos);
    /// moved, position and movement given
    void onPosMov(const glm::vec2& pos, const glm::vec2& mov);
    /// moved by an amount, position unchanged
    void onMov(const glm::vec2& mov);
    /// button pressed; returns the pointer-lock answer
    int onButtonDown(MouseButton::Code btn);
    /// button pressed at a position (no move event)
    int onButtonDown(MouseButton::Code btn, const glm::vec2& pos);
    /// button released
    int onButtonUp(MouseButton::Code btn);
    /// button released at a position (no move event)
    int onButtonUp(MouseButton::Code btn, const glm::vec2& pos);
    /// double click
    int onDoubleClick(MouseButton::Code btn);
    /// wheel turned (replaces this frame's scroll)
    void onScroll(const glm::vec2& scroll);
    /// per-frame reset
    void reset();

    bool ButtonPressed(MouseButton::Code btn) const { return 0 != (this->buttons[btn] & Pressed); }
    bool ButtonDown(MouseButton::Code btn) const { return 0 != (this->buttons[btn] & Down); }
    bool ButtonUp(MouseButton::Code btn) const { return 0 != (this->buttons[btn] & Up); }

    bool attached = false;
    glm::vec2 position{0.0f};
    glm::vec2 movement{0.0f};
    glm::vec2 scroll{0.0f};
    glm::vec2 downPosition{0.0f};
    bool dragging = false;
    _priv::inputDispatcher* dispatcher = nullptr;
    uint8_t buttons[MouseButton::NumMouseButtons] = {};
    _priv::VelocityTracker velocity{_priv::VelocityTracker::DefaultStrategy};

private:
    void sendMove();
    void send(const InputEvent& event);
    int64_t now() const;
};

} // namespace Oryol
