#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Keyboard
    @brief keyboard state of the input module, and its handlers

    down/up/repeat describe the current frame and are cleared by the
    per-frame reset; pressed is the held state.
*/
#include "Input/InputEvent.h"
#include <bitset>
#include <cstdint>

namespace Oryol {
namespace _priv {
class inputDispatcher;
}

class Keyboard {
public:
    static constexpr int MaxNumChars = 128;

    /// key went down (out-of-range codes throw std::out_of_range, nothing changes)
    void onKeyDown(Key::Code key);
    /// key went up
    void onKeyUp(Key::Code key);
    /// key repeated
    void onKeyRepeat(Key::Code key);
    /// character entered
    void onWChar(uint16_t c);
    /// per-frame reset
    void reset();
    /// forget the characters of this frame
    void clearChars();

    bool KeyPressed(Key::Code key) const { return this->pressed.test(key); }
    bool KeyDown(Key::Code key) const { return this->down.test(key); }
    bool KeyUp(Key::Code key) const { return this->up.test(key); }
    bool KeyRepeat(Key::Code key) const { return this->repeat.test(key); }
    bool AnyKeyPressed() const { return this->pressed.any(); }
    bool AnyKeyDown() const { return this->down.any(); }
    bool AnyKeyUp() const { return this->up.any(); }
    bool AnyKeyRepeat() const { return this->repeat.any(); }
    const uint16_t* Text() const { return this->chars; }

    bool attached = false;
    _priv::inputDispatcher* dispatcher = nullptr;
    std::bitset<Key::NumKeys> down;
    std::bitset<Key::NumKeys> up;
    std::bitset<Key::NumKeys> pressed;
    std::bitset<Key::NumKeys> repeat;
    int32_t charCount = 0;
    uint16_t chars[MaxNumChars + 1] = {};

private:
    void sendKey(InputEvent::TypeCode type, Key::Code key);
};

} // namespace Oryol
