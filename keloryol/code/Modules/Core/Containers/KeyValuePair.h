/*
 * Holds a key with its value and compares by key alone, so two pairs with equal keys and different
 * values count as equal.
 */
#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::KeyValuePair
    @brief a key and a value; pairs compare by key alone
*/
#include <utility>

namespace Oryol {

template<class KEY, class VALUE> class KeyValuePair {
public:
    KeyValuePair() = default;
    KeyValuePair(const KEY& k, const VALUE& v) : key(k), value(v) {}
    // Chosen only when both arguments are rvalues; if one is an lvalue, the constructor above
    // copies both.
    KeyValuePair(KEY&& k, VALUE&& v) : key(std::move(k)), value(std::move(v)) {}

    const KEY& Key() const { return this->key; }
    VALUE& Value() { return this->value; }
    const VALUE& Value() const { return this->value; }

    bool operator==(const KeyValuePair& rhs) const { return this->key == rhs.key; }
    // Built from the key's ==, so KEY needs no != of its own.
    bool operator!=(const KeyValuePair& rhs) const { return !(this->key == rhs.key); }
    bool operator<(const KeyValuePair& rhs) const { return this->key < rhs.key; }

    KEY key;
    VALUE value;
};

} // namespace Oryol
