//------------------------------------------------------------------------------
//  Keyboard.cc
//------------------------------------------------------------------------------
#include "Input/Keyboard.h"
#include "Input/private/inputDispatcher.h"
#include <stdexcept>

namespace Oryol {

namespace {
void
checkKey(Key::Code key) {
    if (key < 0 || key >= Key::NumKeys) {
        throw std::out_of_range("invalid bitset<N> position");
    }
}
}

//------------------------------------------------------------------------------
void
Keyboard::sendKey(InputEvent::TypeCode type, Key::Code key) {
    if (this->dispatcher) {
        InputEvent event(type, this->dispatcher->now());
        event.KeyCode = key;
        this->dispatcher->notifyEvent(event);
    }
}

//------------------------------------------------------------------------------
void
Keyboard::onKeyDown(Key::Code key) {
    checkKey(key);
    this->down.set(key);
    this->pressed.set(key);
    this->sendKey(InputEvent::Type::KeyDown, key);
}

//------------------------------------------------------------------------------
void
Keyboard::onKeyUp(Key::Code key) {
    checkKey(key);
    this->up.set(key);
    this->pressed.reset(key);
    this->sendKey(InputEvent::Type::KeyUp, key);
}

//------------------------------------------------------------------------------
void
Keyboard::onKeyRepeat(Key::Code key) {
    checkKey(key);
    this->repeat.set(key);
    this->sendKey(InputEvent::Type::KeyRepeat, key);
}

//------------------------------------------------------------------------------
void
Keyboard::onWChar(uint16_t c) {
    if (this->charCount < MaxNumChars) {
        this->chars[this->charCount++] = c;
        this->chars[this->charCount] = 0;
    }
    if (this->dispatcher) {
        InputEvent event(InputEvent::Type::WChar, this->dispatcher->now());
        event.WChar = c;
        this->dispatcher->notifyEvent(event);
    }
}

//------------------------------------------------------------------------------
void
Keyboard::reset() {
    this->down.reset();
    this->up.reset();
    this->repeat.reset();
    this->clearChars();
}

//------------------------------------------------------------------------------
void
Keyboard::clearChars() {
    this->charCount = 0;
    this->chars[0] = 0;
}

} // namespace Oryol
