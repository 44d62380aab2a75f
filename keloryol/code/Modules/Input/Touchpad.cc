//------------------------------------------------------------------------------
//  Touchpad.cc
//------------------------------------------------------------------------------
#include "Input/Touchpad.h"
#include "Input/private/inputDispatcher.h"
#include "Core/Log.h"

namespace Oryol {

//------------------------------------------------------------------------------
void
Touchpad::send(const InputEvent& event) {
    if (this->dispatcher) {
        this->dispatcher->notifyEvent(event);
    }
}

//------------------------------------------------------------------------------
void
Touchpad::onTapped(const glm::vec2& pos) {
    this->tapped = true;
    this->position[0] = this->startPosition[0] = pos;
    InputEvent event(InputEvent::Type::Tapped, this->time);
    event.TouchPosition[0] = event.TouchStartPosition[0] = pos;
    this->send(event);
}

//------------------------------------------------------------------------------
void
Touchpad::onDoubleTapped(const glm::vec2& pos) {
    this->doubleTapped = true;
    this->position[0] = this->startPosition[0] = pos;
    InputEvent event(InputEvent::Type::DoubleTapped, this->time);
    event.TouchPosition[0] = event.TouchStartPosition[0] = pos;
    this->send(event);
}

//------------------------------------------------------------------------------
void
Touchpad::onTouchBegan(const glm::vec2& pos) {
    InputEvent event(InputEvent::Type::TouchBegan, this->time);
    event.TouchPosition[0] = pos;
    event.TouchStartPosition[0] = this->startPosition[0];
    this->send(event);
}

//------------------------------------------------------------------------------
void
Touchpad::onPanningStarted(const glm::vec2& pos, const glm::vec2& startPos) {
    this->panningStarted = true;
    this->panning = true;
    this->position[0] = pos;
    this->startPosition[0] = startPos;
    InputEvent event(InputEvent::Type::PanningStarted, this->time);
    event.TouchPosition[0] = pos;
    event.TouchStartPosition[0] = startPos;
    this->send(event);
    this->velocity.addMovement(event);
}

//------------------------------------------------------------------------------
void
Touchpad::onPanning(const glm::vec2& pos, const glm::vec2& startPos) {
    this->panning = true;
    this->movement[0] = pos - this->position[0];
    this->position[0] = pos;
    this->startPosition[0] = startPos;
    InputEvent event(InputEvent::Type::Panning, this->time);
    event.TouchPosition[0] = pos;
    event.TouchMovement[0] = this->movement[0];
    event.TouchStartPosition[0] = startPos;
    this->send(event);
    this->velocity.addMovement(event);
}

//------------------------------------------------------------------------------
void
Touchpad::onPanningEnded(const glm::vec2& pos, const glm::vec2& startPos) {
    this->panning = false;
    this->panningEnded = true;
    this->position[0] = pos;
    this->startPosition[0] = startPos;
    InputEvent event(InputEvent::Type::PanningEnded, this->time);
    event.TouchPosition[0] = pos;
    event.TouchStartPosition[0] = startPos;
    this->send(event);
    this->velocity.addMovement(event);

    float vx = 0.0f, vy = 0.0f;
    if (!this->velocity.getVelocity(0, &vx, &vy)) {
        Log::Info("no velocity\n");
        return;
    }
    event.Type = InputEvent::Type::Fling;
    event.FlingEndPosition[0] = this->position[0];
    event.FlingStartPosition[0] = this->startPosition[0];
    event.Velocity = glm::vec2(vx, vy);
    this->send(event);
}

//------------------------------------------------------------------------------
void
Touchpad::onPanningCancelled() {
    this->panning = false;
    InputEvent event(InputEvent::Type::PanningCancelled, this->time);
    this->send(event);
    this->velocity.addMovement(event);
}

//------------------------------------------------------------------------------
void
Touchpad::setPinch(const glm::vec2& pos0, const glm::vec2& pos1, const glm::vec2& startPos0, const glm::vec2& startPos1) {
    this->position[0] = pos0;
    this->position[1] = pos1;
    this->startPosition[0] = startPos0;
    this->startPosition[1] = startPos1;
}

//------------------------------------------------------------------------------
void
Touchpad::sendPinch(InputEvent::TypeCode type, bool withMovement) {
    InputEvent event(type, this->time);
    for (int i = 0; i < MaxNumTouches; i++) {
        event.TouchPosition[i] = this->position[i];
        event.TouchStartPosition[i] = this->startPosition[i];
        if (withMovement) {
            event.TouchMovement[i] = this->movement[i];
        }
    }
    this->send(event);
}

//------------------------------------------------------------------------------
void
Touchpad::onPinchingStarted(const glm::vec2& pos0, const glm::vec2& pos1, const glm::vec2& startPos0,
                            const glm::vec2& startPos1) {
    this->pinchingStarted = true;
    this->pinching = true;
    this->setPinch(pos0, pos1, startPos0, startPos1);
    this->sendPinch(InputEvent::Type::PinchingStarted, false);
}

//------------------------------------------------------------------------------
void
Touchpad::onPinching(const glm::vec2& pos0, const glm::vec2& pos1, const glm::vec2& startPos0, const glm::vec2& startPos1) {
    this->pinching = true;
    this->movement[0] = pos0 - this->position[0];
    this->movement[1] = pos1 - this->position[1];
    this->setPinch(pos0, pos1, startPos0, startPos1);
    this->sendPinch(InputEvent::Type::Pinching, true);
}

//------------------------------------------------------------------------------
void
Touchpad::onPinchingEnded(const glm::vec2& pos0, const glm::vec2& pos1, const glm::vec2& startPos0, const glm::vec2& startPos1) {
    this->pinching = false;
    this->pinchingEnded = true;
    this->setPinch(pos0, pos1, startPos0, startPos1);
    this->sendPinch(InputEvent::Type::PinchingEnded, false);
}

//------------------------------------------------------------------------------
void
Touchpad::onPinchingCancelled() {
    this->pinching = false;
    this->send(InputEvent(InputEvent::Type::PinchingCancelled, this->time));
}

//------------------------------------------------------------------------------
void
Touchpad::reset() {
    this->tapped = false;
    this->doubleTapped = false;
    this->panningStarted = false;
    this->panningEnded = false;
    this->pinchingStarted = false;
    this->pinchingEnded = false;
    this->movement[0] = glm::vec2(0.0f);
    this->movement[1] = glm::vec2(0.0f);
}

} // namespace Oryol
