#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::GfxEvent
    @brief a display event sent to the graphics module's subscribers
*/
#include <cstdint>
#include "Gfx/GfxTypes.h"

namespace Oryol {

class GfxEvent {
public:
    enum Code : int32_t {
        DisplayModified = 0,

        NumTypes,
        InvalidType,
    };

    GfxEvent() {}
    GfxEvent(Code type, const Oryol::DisplayAttrs& attrs) : Type(type), DisplayAttrs(attrs) {}

    Code Type = InvalidType;
    Oryol::DisplayAttrs DisplayAttrs;
};

} // namespace Oryol
