#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::InteractionArea
    @brief anything that reacts to input: receives events, can be switched on
           and off, and gets a hook once per frame
*/
#include "Input/InputEvent.h"

namespace Oryol {

class InteractionArea {
public:
    /// an input event routed to this area
    virtual void OnInputEvent(const InputEvent& event) = 0;
    /// switch on
    virtual void Activate() = 0;
    /// switch off
    virtual void DeActivate() = 0;
    /// switched on?
    virtual bool IsActive() = 0;
    /// once per frame while the owning dispatcher is active
    virtual void ResetAreas() = 0;
    virtual ~InteractionArea() = default;
};

} // namespace Oryol
