#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::InputEvent
    @brief one input event, handed to the input module's subscribers

    The type is a scoped enumeration because one of its codes shares its
    name (WChar) with the character field. Inside the class the field Type
    hides the enumeration's name, so declarations use InputEvent::TypeCode;
    InputEvent::Type::KeyDown names a code as usual.
*/
#include "Input/Key.h"
#include "Input/MouseButton.h"
#include <glm/vec2.hpp>
#include <cstdint>

namespace Oryol {

class InputEvent {
public:
    enum class Type : int32_t {
        KeyDown = 0,
        KeyUp,
        KeyRepeat,
        WChar,
        MouseMove,
        MouseButtonDown,
        MouseButtonUp,
        MouseScroll,
        MouseDoubleClick,
        Tapped,
        DoubleTapped,
        TouchBegan,
        PanningStarted,
        Panning,
        PanningEnded,
        PanningCancelled,
        PinchingStarted,
        Pinching,
        PinchingEnded,
        PinchingCancelled,
        Fling,

        NumTypes,
        InvalidType,
    };
    using TypeCode = enum Type;

    /// an invalid event stamped with the given time
    explicit InputEvent(int64_t time = 0) : Time(time) {}
    /// an event of the given type
    InputEvent(TypeCode type, int64_t time) : Type(type), Time(time) {}

    TypeCode Type = TypeCode::InvalidType;
    Key::Code KeyCode = Key::InvalidKey;
    uint16_t WChar = 0;
    glm::vec2 Movement{0.0f};
    glm::vec2 Position{0.0f};
    glm::vec2 Scrolling{0.0f};
    MouseButton::Code Button = MouseButton::InvalidMouseButton;
    glm::vec2 TouchPosition[2]{};
    glm::vec2 TouchStartPosition[2]{};
    glm::vec2 TouchMovement[2]{};
    glm::vec2 FlingEndPosition[2]{};
    glm::vec2 FlingStartPosition[2]{};
    glm::vec2 Velocity{0.0f};
    int64_t Time = 0;
};

} // namespace Oryol
