#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::MouseButton
    @brief mouse button codes
*/
#include <cstdint>

namespace Oryol {

class MouseButton {
public:
    enum Code : int32_t {
        Left = 0,
        Middle,
        Right,

        NumMouseButtons,
        InvalidMouseButton,
    };
};

} // namespace Oryol
