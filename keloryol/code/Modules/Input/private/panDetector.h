#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::panDetector
    @brief recognises a one-finger pan once the finger moved 10 pixels
*/
#include "Input/private/touchEvent.h"

namespace Oryol {
namespace _priv {

class panDetector {
public:
    /// movement from the start that starts a pan (squared pixels)
    static constexpr float MinMovementSq = 10.0f * 10.0f;

    gestureState detect(const touchEvent& ev);
    void reset();

    glm::vec2 position{0.0f};
    glm::vec2 startPosition{0.0f};
    touchEvent startEvent;
    bool panning = false;
};

} // namespace _priv
} // namespace Oryol
