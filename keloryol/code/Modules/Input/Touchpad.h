#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Touchpad
    @brief touch state of the input module, and the gesture event builders
*/
#include "Input/InputEvent.h"
#include "Input/private/VelocityTracker.h"
#include <glm/vec2.hpp>
#include <cstdint>

namespace Oryol {
namespace _priv {
class inputDispatcher;
}

class Touchpad {
public:
    static constexpr int MaxNumTouches = 2;

    void onTapped(const glm::vec2& pos);
    void onDoubleTapped(const glm::vec2& pos);
    void onTouchBegan(const glm::vec2& pos);
    void onPanningStarted(const glm::vec2& pos, const glm::vec2& startPos);
    void onPanning(const glm::vec2& pos, const glm::vec2& startPos);
    void onPanningEnded(const glm::vec2& pos, const glm::vec2& startPos);
    void onPanningCancelled();
    void onPinchingStarted(const glm::vec2& pos0, const glm::vec2& pos1, const glm::vec2& startPos0, const glm::vec2& startPos1);
    void onPinching(const glm::vec2& pos0, const glm::vec2& pos1, const glm::vec2& startPos0, const glm::vec2& startPos1);
    void onPinchingEnded(const glm::vec2& pos0, const glm::vec2& pos1, const glm::vec2& startPos0, const glm::vec2& startPos1);
    void onPinchingCancelled();
    /// per-frame reset
    void reset();

    bool attached = false;
    glm::vec2 position[MaxNumTouches]{};
    glm::vec2 movement[MaxNumTouches]{};
    glm::vec2 startPosition[MaxNumTouches]{};
    bool touched = false;
    bool tapped = false;
    bool doubleTapped = false;
    bool panningStarted = false;
    bool panning = false;
    bool panningEnded = false;
    bool pinchingStarted = false;
    bool pinching = false;
    bool pinchingEnded = false;
    _priv::inputDispatcher* dispatcher = nullptr;
    int64_t time = 0;
    _priv::VelocityTracker velocity{_priv::VelocityTracker::DefaultStrategy};

private:
    void send(const InputEvent& event);
    void setPinch(const glm::vec2& pos0, const glm::vec2& pos1, const glm::vec2& startPos0, const glm::vec2& startPos1);
    void sendPinch(InputEvent::TypeCode type, bool withMovement);
};

} // namespace Oryol
