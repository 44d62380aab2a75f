#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::tapDetector
    @brief recognises a number of quick taps close to each other
*/
#include "Input/private/touchEvent.h"

namespace Oryol {
namespace _priv {

class tapDetector {
public:
    /// a new touch must begin within this time after the previous accepted input
    static constexpr double TimeoutMs = 750.0;
    /// ...and this close to it (squared pixels)
    static constexpr float MaxDistanceSq = 90.0f * 90.0f;
    /// a tap must end within this time after it began
    static constexpr double MaxDurationMs = 250.0;
    /// ...and this close to where it began (squared pixels)
    static constexpr float MaxMovementSq = 40.0f * 40.0f;

    gestureState detect(const touchEvent& ev);
    void reset();

    int32_t numRequiredTaps = 1;
    glm::vec2 position{0.0f};
    touchEvent tapEvent;
    int32_t tapCount = 0;
};

} // namespace _priv
} // namespace Oryol
