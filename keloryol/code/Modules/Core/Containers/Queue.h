#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Queue
    @brief first-in first-out sequence on one contiguous element buffer
*/
#include "Core/Containers/elementBuffer.h"

namespace Oryol {

template<class TYPE> class Queue {
public:
    static const int DefaultMinGrow = 16;
    static const int DefaultMaxGrow = 1 << 16;

    Queue() = default;
    Queue(const Queue& rhs) = default;
    Queue(Queue&& rhs) noexcept = default;
    Queue& operator=(const Queue& rhs) = default;
    Queue& operator=(Queue&& rhs) noexcept = default;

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
    void Reserve(int n) { this->buffer.reserve(n, 0); }
    int Size() const { return this->buffer.size(); }
    bool Empty() const { return this->buffer.size() == 0; }
    int Capacity() const { return this->buffer.capacity; }
    int FrontSpare() const { return this->buffer.frontSpare(); }

    /// append at the back
    void Enqueue(const TYPE& elm) {
        this->makeRoom();
        this->buffer.emplaceBack(elm);
    }
    void Enqueue(TYPE&& elm) {
        this->makeRoom();
        this->buffer.emplaceBack(std::move(elm));
    }
    /// remove and return the first element (the queue must not be empty)
    TYPE Dequeue() {
        o_assert(!this->Empty());
        TYPE* first = this->buffer.buf + this->buffer.start;
        TYPE elm(std::move(*first));
        first->~TYPE();
        this->buffer.start++;
        return elm;
    }
    /// the first element
    const TYPE& Peek() const { return this->buffer.front(); }
    /// destroy all elements
    void Clear() { this->buffer.clear(); }
    /// element at index from the front
    const TYPE& operator[](int index) const { return this->buffer[index]; }

private:
    void makeRoom() {
        if (this->buffer.size() == 0) {
            this->buffer.start = this->buffer.end = 0;
        }
        if (this->buffer.backSpare() == 0) {
            if (this->buffer.frontSpare() > 0) {
                this->buffer.moveToFront();
            } else {
                this->buffer.growIfFull(this->minGrow, this->maxGrow, false);
            }
        }
    }

    _priv::elementBuffer<TYPE> buffer;
    int minGrow = DefaultMinGrow;
    int maxGrow = DefaultMaxGrow;
};

} // namespace Oryol
