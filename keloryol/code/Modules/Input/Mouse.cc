//------------------------------------------------------------------------------
//  Mouse.cc
//------------------------------------------------------------------------------
#include "Input/Mouse.h"
#include "Input/private/inputDispatcher.h"
#include "Core/Log.h"

namespace Oryol {

//------------------------------------------------------------------------------
int64_t
Mouse::now() const {
    return this->dispatcher ? this->dispatcher->now() : 0;
}

//------------------------------------------------------------------------------
void
Mouse::send(const InputEvent& event) {
    if (this->dispatcher) {
        this->dispatcher->notifyEvent(event);
    }
}

//------------------------------------------------------------------------------
void
Mouse::onPosMov(const glm::vec2& pos) {
    this->movement = pos - this->position;
    this->position = pos;
    this->sendMove();
}

//------------------------------------------------------------------------------
void
Mouse::onPosMov(const glm::vec2& pos, const glm::vec2& mov) {
    this->position = pos;
    this->movement = mov;
    this->sendMove();
}

//------------------------------------------------------------------------------
void
Mouse::onMov(const glm::vec2& mov) {
    this->movement = mov;
    this->sendMove();
}

//------------------------------------------------------------------------------
void
Mouse::sendMove() {
    InputEvent move(InputEvent::Type::MouseMove, this->now());
    move.Movement = this->movement;
    move.Position = this->position;
    this->send(move);

    if (this->dragging) {
        InputEvent pan(InputEvent::Type::Panning, this->now());
        pan.TouchPosition[0] = this->position;
        pan.TouchMovement[0] = this->movement;
        pan.TouchStartPosition[0] = this->downPosition;
        this->send(pan);
        this->velocity.addMovement(pan);
    } else if (this->buttons[MouseButton::Left] & Pressed) {
        // no distance threshold: the first move with the left button held starts the pan
        this->dragging = true;
        InputEvent pan(InputEvent::Type::PanningStarted, this->now());
        pan.TouchPosition[0] = this->position;
        pan.TouchStartPosition[0] = this->downPosition;
        this->send(pan);
        this->velocity.addMovement(pan);
    }
}

//------------------------------------------------------------------------------
int
Mouse::onButtonDown(MouseButton::Code btn) {
    if (btn == MouseButton::Left) {
        if (this->dragging) {
            InputEvent cancel(InputEvent::Type::PanningCancelled, this->now());
            this->send(cancel);
            this->velocity.addMovement(cancel);
        }
        this->downPosition = this->position;
        this->dragging = false;
    }
    this->buttons[btn] |= (Down | Pressed);
    InputEvent event(InputEvent::Type::MouseButtonDown, this->now());
    event.Button = btn;
    this->send(event);
    return this->dispatcher ? this->dispatcher->notifyPointerLock(event) : 0;
}

//------------------------------------------------------------------------------
int
Mouse::onButtonDown(MouseButton::Code btn, const glm::vec2& pos) {
    this->position = pos;
    return this->onButtonDown(btn);
}

//------------------------------------------------------------------------------
int
Mouse::onButtonUp(MouseButton::Code btn) {
    this->buttons[btn] &= ~Pressed;
    this->buttons[btn] |= Up;
    InputEvent event(InputEvent::Type::MouseButtonUp, this->now());
    event.Button = btn;
    this->send(event);
    const int result = this->dispatcher ? this->dispatcher->notifyPointerLock(event) : 0;
    if (btn != MouseButton::Left || !this->dragging) {
        return result;
    }

    this->dragging = false;
    InputEvent pan(InputEvent::Type::PanningEnded, this->now());
    pan.TouchPosition[0] = this->position;
    pan.TouchStartPosition[0] = this->downPosition;
    this->send(pan);
    this->velocity.addMovement(pan);

    float vx = 0.0f, vy = 0.0f;
    if (this->velocity.getVelocity(0, &vx, &vy)) {
        pan.Type = InputEvent::Type::Fling;
        pan.FlingEndPosition[0] = this->position;
        pan.FlingStartPosition[0] = this->downPosition;
        pan.Velocity = glm::vec2(vx, vy);
        Log::Info("fling event, down position: %.2f,%.2f, up position: %.2f,%.2f, vx: %.2f, vy: %.2f\n", this->downPosition.x,
                  this->downPosition.y, this->position.x, this->position.y, vx, vy);
        this->send(pan);
    }
    return result;
}

//------------------------------------------------------------------------------
int
Mouse::onButtonUp(MouseButton::Code btn, const glm::vec2& pos) {
    this->position = pos;
    return this->onButtonUp(btn);
}

//------------------------------------------------------------------------------
int
Mouse::onDoubleClick(MouseButton::Code btn) {
    InputEvent event(InputEvent::Type::MouseDoubleClick, this->now());
    event.Button = btn;
    this->send(event);
    return this->dispatcher ? this->dispatcher->notifyPointerLock(event) : 0;
}

//------------------------------------------------------------------------------
void
Mouse::onScroll(const glm::vec2& s) {
    this->scroll = s;
    InputEvent event(InputEvent::Type::MouseScroll, this->now());
    event.Scrolling = s;
    this->send(event);
}

//------------------------------------------------------------------------------
void
Mouse::reset() {
    for (uint8_t& b : this->buttons) {
        b &= ~(Down | Up);
    }
    this->movement = glm::vec2(0.0f);
    this->scroll = glm::vec2(0.0f);
}

} // namespace Oryol
