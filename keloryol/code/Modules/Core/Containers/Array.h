#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Array
    @brief ordered sequence on one contiguous element buffer

    Grows by half its capacity, clamped to [minGrow, maxGrow] (defaults 16
    and 65536). Not thread-safe.
*/
#include <initializer_list>
#include "Core/Containers/elementBuffer.h"

namespace Oryol {

template<class TYPE> class Array {
public:
    static const int DefaultMinGrow = 16;
    static const int DefaultMaxGrow = 1 << 16;

    Array() = default;
    Array(std::initializer_list<TYPE> l) {
        this->Reserve(int(l.size()));
        for (const TYPE& elm : l) {
            this->Add(elm);
        }
    }
    Array(const Array& rhs) = default;
    Array(Array&& rhs) noexcept = default;
    Array& operator=(const Array& rhs) = default;
    Array& operator=(Array&& rhs) noexcept = default;

    /// set the growth clamp
    void SetAllocStrategy(int minGrow_, int maxGrow_ = DefaultMaxGrow) {
        this->minGrow = minGrow_;
        this->maxGrow = maxGrow_;
    }
    /// never grow again; make room for exactly n elements
    void SetFixedCapacity(int n) {
        this->minGrow = 0;
        this->maxGrow = 0;
        if (this->buffer.capacity < n) {
            this->buffer.alloc(n, 0);
        }
    }
    /// make room for n more elements
    void Reserve(int n) { this->buffer.reserve(n, 0); }

    int Size() const { return this->buffer.size(); }
    bool Empty() const { return this->buffer.size() == 0; }
    int Capacity() const { return this->buffer.capacity; }
    int GetMinGrow() const { return this->minGrow; }
    int GetMaxGrow() const { return this->maxGrow; }
    /// free slots in front of / behind the elements
    int FrontSpare() const { return this->buffer.frontSpare(); }
    int BackSpare() const { return this->buffer.backSpare(); }

    TYPE& operator[](int index) { return this->buffer[index]; }
    const TYPE& operator[](int index) const { return this->buffer[index]; }
    TYPE& Front() { return this->buffer.front(); }
    const TYPE& Front() const { return this->buffer.front(); }
    TYPE& Back() { return this->buffer.back(); }
    const TYPE& Back() const { return this->buffer.back(); }

    /// append a copy, return the new last element
    TYPE& Add(const TYPE& elm) {
        this->makeBackRoom();
        return this->buffer.emplaceBack(elm);
    }
    /// append by moving
    TYPE& Add(TYPE&& elm) {
        this->makeBackRoom();
        return this->buffer.emplaceBack(std::move(elm));
    }
    /// append a default-constructed element
    TYPE& Add() {
        this->makeBackRoom();
        return this->buffer.emplaceBack();
    }
    /// insert before the element at index
    void Insert(int index, const TYPE& elm) {
        this->growIfFull();
        this->buffer.insert(index, elm);
    }
    void Insert(int index, TYPE&& elm) {
        this->growIfFull();
        this->buffer.insert(index, std::move(elm));
    }
    /// remove the element at index, keeping the order of the others
    void Erase(int index) { this->buffer.erase(index); }
    /// remove the element at index by moving the last one into its place
    void EraseSwap(int index) { this->buffer.eraseSwap(index); }
    /// remove and return the last element
    TYPE PopBack() {
        TYPE elm(std::move(this->buffer.back()));
        this->buffer.erase(this->buffer.size() - 1);
        return elm;
    }
    /// remove and return the first element
    TYPE PopFront() {
        TYPE elm(std::move(this->buffer.front()));
        this->buffer.erase(0);
        return elm;
    }
    /// destroy all elements, keep the storage
    void Clear() { this->buffer.clear(); }
    /// index of the first element equal to elm at or after startIndex, or -1
    int FindIndexLinear(const TYPE& elm, int startIndex = 0) const {
        for (int i = startIndex; i < this->buffer.size(); i++) {
            if (this->buffer[i] == elm) {
                return i;
            }
        }
        return -1;
    }

    TYPE* begin() { return this->buffer._begin(); }
    const TYPE* begin() const { return this->buffer._begin(); }
    TYPE* end() { return this->buffer._end(); }
    const TYPE* end() const { return this->buffer._end(); }

private:
    void makeBackRoom() {
        if (this->buffer.end == this->buffer.capacity) {
            const int growBy = _priv::containerGrowBy(this->buffer.capacity, this->minGrow, this->maxGrow);
            if (growBy > 0) {
                this->buffer.alloc(this->buffer.capacity + growBy, 0);
            } else {
                // fixed capacity: slide the elements down into the front spare
                o_assert2(this->buffer.frontSpare() > 0, "fixed-capacity container is full");
                this->buffer.moveToFront();
            }
        }
    }
    void growIfFull() { this->buffer.growIfFull(this->minGrow, this->maxGrow, false); }

    _priv::elementBuffer<TYPE> buffer;
    int minGrow = DefaultMinGrow;
    int maxGrow = DefaultMaxGrow;
};

} // namespace Oryol
