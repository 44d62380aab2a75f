#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::pinchDetector
    @brief recognises a two-finger pinch
*/
#include "Input/private/touchEvent.h"

namespace Oryol {
namespace _priv {

class pinchDetector {
public:
    gestureState detect(const touchEvent& ev);
    void reset();

    glm::vec2 position0{0.0f};
    glm::vec2 position1{0.0f};
    glm::vec2 startPosition0{0.0f};
    glm::vec2 startPosition1{0.0f};
    touchEvent startEvent;
};

} // namespace _priv
} // namespace Oryol
