#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Map
    @brief key/value pairs kept sorted by key in one element buffer

    Lookups are binary searches. Equal keys are allowed and sit next to each
    other; a new pair lands in front of the pairs that have its key. The map
    grows with half its growth amount as front spare, so that pairs sit in
    the middle of the block.
*/
#include "Core/Containers/KeyValuePair.h"
#include "Core/Containers/elementBuffer.h"

namespace Oryol {

template<class KEY, class VALUE> class Map {
public:
    static const int DefaultMinGrow = 16;
    static const int DefaultMaxGrow = 1 << 16;
    typedef KeyValuePair<KEY, VALUE> pair_t;

    Map() = default;
    Map(const Map& rhs) = default;
    Map(Map&& rhs) noexcept = default;
    Map& operator=(const Map& rhs) = default;
    Map& operator=(Map&& rhs) noexcept = default;

    void SetAllocStrategy(int minGrow_, int maxGrow_ = DefaultMaxGrow) {
        this->minGrow = minGrow_;
        this->maxGrow = maxGrow_;
    }
    /// make room for n more pairs, half of it in front of the pairs
    void Reserve(int n) { this->buffer.reserve(n, n >> 1); }
    int Size() const { return this->buffer.size(); }
    bool Empty() const { return this->buffer.size() == 0; }
    int Capacity() const { return this->buffer.capacity; }
    int FrontSpare() const { return this->buffer.frontSpare(); }
    int BackSpare() const { return this->buffer.backSpare(); }

    /// insert a pair at the lower bound of its key (no duplicate check)
    void Add(const KEY& key, const VALUE& value) { this->Add(pair_t(key, value)); }
    void Add(pair_t&& kvp) {
        this->growIfFull();
        this->buffer.insert(this->lowerBoundIndex(kvp.key), std::move(kvp));
    }
    void Add(const pair_t& kvp) {
        this->growIfFull();
        this->buffer.insert(this->lowerBoundIndex(kvp.key), kvp);
    }
    /// index of the first pair with the key, or -1
    int FindIndex(const KEY& key) const {
        const int index = this->lowerBoundIndex(key);
        if ((index < this->buffer.size()) && (key == this->buffer[index].key)) {
            return index;
        }
        return -1;
    }
    bool Contains(const KEY& key) const { return -1 != this->FindIndex(key); }
    /// value of the first pair with the key (asserts when missing)
    VALUE& operator[](const KEY& key) {
        pair_t* kvp = this->findPair(key);
        o_assert((kvp != this->buffer._end()) && (key == kvp->key));
        return kvp->value;
    }
    const VALUE& operator[](const KEY& key) const { return const_cast<Map*>(this)->operator[](key); }
    /// remove every pair with the key
    void Erase(const KEY& key) {
        const int index = this->lowerBoundIndex(key);
        while ((index < this->buffer.size()) && (key == this->buffer[index].key)) {
            this->buffer.erase(index);
        }
    }
    /// remove the pair at index
    void EraseIndex(int index) { this->buffer.erase(index); }
    /// destroy all pairs, keep storage and front spare
    void Clear() { this->buffer.clear(); }

    /// access by index
    const KEY& KeyAtIndex(int index) const { return this->buffer[index].key; }
    VALUE& ValueAtIndex(int index) { return this->buffer[index].value; }
    const VALUE& ValueAtIndex(int index) const { return this->buffer[index].value; }
    pair_t& PairAtIndex(int index) { return this->buffer[index]; }
    const pair_t& PairAtIndex(int index) const { return this->buffer[index]; }

    pair_t* begin() { return this->buffer._begin(); }
    const pair_t* begin() const { return this->buffer._begin(); }
    pair_t* end() { return this->buffer._end(); }
    const pair_t* end() const { return this->buffer._end(); }

private:
    int lowerBoundIndex(const KEY& key) const {
        return this->buffer.lowerBound([&key](const pair_t& kvp) { return kvp.key < key; });
    }
    pair_t* findPair(const KEY& key) {
        const int index = this->lowerBoundIndex(key);
        return this->buffer.buf ? this->buffer.buf + this->buffer.start + index : nullptr;
    }
    void growIfFull() { this->buffer.growIfFull(this->minGrow, this->maxGrow, true); }

    _priv::elementBuffer<pair_t> buffer;
    int minGrow = DefaultMinGrow;
    int maxGrow = DefaultMaxGrow;
};

} // namespace Oryol
