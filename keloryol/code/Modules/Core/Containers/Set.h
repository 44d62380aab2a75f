#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Set
    @brief unique values kept in ascending order in one element buffer
*/
#include "Core/Containers/elementBuffer.h"

namespace Oryol {

template<class TYPE> class Set {
public:
    static const int DefaultMinGrow = 16;
    static const int DefaultMaxGrow = 1 << 16;

    Set() = default;
    Set(const Set& rhs) = default;
    Set(Set&& rhs) noexcept = default;
    Set& operator=(const Set& rhs) = default;
    Set& operator=(Set&& rhs) noexcept = default;

    void SetAllocStrategy(int minGrow_, int maxGrow_ = DefaultMaxGrow) {
        this->minGrow = minGrow_;
        this->maxGrow = maxGrow_;
    }
    void Reserve(int n) { this->buffer.reserve(n, 0); }
    int Size() const { return this->buffer.size(); }
    bool Empty() const { return this->buffer.size() == 0; }
    int Capacity() const { return this->buffer.capacity; }
    int FrontSpare() const { return this->buffer.frontSpare(); }

    /// insert a value at its sorted place; a duplicate is a fatal error
    void Add(const TYPE& value) {
        this->buffer.growIfFull(this->minGrow, this->maxGrow, false);
        const int index = this->LowerBound(value);
        if ((index < this->buffer.size()) && !(value < this->buffer[index])) {
            o_error("Trying to insert duplicate element!\n");
        }
        this->buffer.insert(index, value);
    }
    bool Contains(const TYPE& value) const { return -1 != this->FindIndex(value); }
    /// index of the value, or -1
    int FindIndex(const TYPE& value) const {
        const int index = this->LowerBound(value);
        if ((index < this->buffer.size()) && !(value < this->buffer[index])) {
            return index;
        }
        return -1;
    }
    /// remove the value when present
    void Erase(const TYPE& value) {
        const int index = this->FindIndex(value);
        if (index >= 0) {
            this->buffer.erase(index);
        }
    }
    void EraseIndex(int index) { this->buffer.erase(index); }
    void Clear() { this->buffer.clear(); }
    const TYPE& ValueAtIndex(int index) const { return this->buffer[index]; }

    /// index of the first value not less than value
    int LowerBound(const TYPE& value) const {
        return this->buffer.lowerBound([&value](const TYPE& elm) { return elm < value; });
    }

    const TYPE* begin() const { return this->buffer._begin(); }
    const TYPE* end() const { return this->buffer._end(); }

private:
    _priv::elementBuffer<TYPE> buffer;
    int minGrow = DefaultMinGrow;
    int maxGrow = DefaultMaxGrow;
};

} // namespace Oryol
