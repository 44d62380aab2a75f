#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::elementBuffer
    @brief contiguous element storage with spare room at both ends

    Slots before start (front spare) and from end to capacity (back spare)
    hold raw memory; only [start, end) holds constructed elements.
*/
#include <new>
#include <utility>
#include "Core/Assertion.h"
#include "Core/Memory.h"

namespace Oryol {
namespace _priv {

/// growth amount shared by the containers: half the capacity clamped to [minGrow, maxGrow]
inline int
containerGrowBy(int capacity, int minGrow, int maxGrow) {
    int growBy = capacity >> 1;
    if (growBy < minGrow) {
        growBy = minGrow;
    } else if (growBy > maxGrow) {
        growBy = maxGrow;
    }
    return growBy;
}

template<class TYPE> class elementBuffer {
public:
    elementBuffer() = default;
    elementBuffer(const elementBuffer& rhs) { this->copyFrom(rhs); }
    elementBuffer(elementBuffer&& rhs) noexcept { this->moveFrom(rhs); }
    ~elementBuffer() { this->destroy(); }
    elementBuffer& operator=(const elementBuffer& rhs) {
        if (&rhs != this) {
            this->destroy();
            this->copyFrom(rhs);
        }
        return *this;
    }
    elementBuffer& operator=(elementBuffer&& rhs) noexcept {
        if (&rhs != this) {
            this->destroy();
            this->moveFrom(rhs);
        }
        return *this;
    }

    int size() const { return this->end - this->start; }
    int frontSpare() const { return this->start; }
    int backSpare() const { return this->capacity - this->end; }

    TYPE& operator[](int index) { return this->buf[this->start + index]; }
    const TYPE& operator[](int index) const { return this->buf[this->start + index]; }

    TYPE& front() {
        o_assert((this->start != this->end) && this->buf);
        return this->buf[this->start];
    }
    const TYPE& front() const {
        o_assert((this->start != this->end) && this->buf);
        return this->buf[this->start];
    }
    TYPE& back() {
        o_assert((this->start != this->end) && this->buf);
        return this->buf[this->end - 1];
    }
    const TYPE& back() const {
        o_assert((this->start != this->end) && this->buf);
        return this->buf[this->end - 1];
    }
    TYPE* _begin() { return this->buf ? this->buf + this->start : nullptr; }
    const TYPE* _begin() const { return this->buf ? this->buf + this->start : nullptr; }
    TYPE* _end() { return this->buf ? this->buf + this->end : nullptr; }
    const TYPE* _end() const { return this->buf ? this->buf + this->end : nullptr; }

    /// move the live elements into a new block of newCapacity slots at frontSpare
    void alloc(int newCapacity, int newFrontSpare) {
        if (newCapacity == this->capacity) {
            return;
        }
        o_assert((newFrontSpare >= 0) && (newFrontSpare + this->size() <= newCapacity));
        const int num = this->size();
        TYPE* newBuf = (TYPE*) Memory::Alloc(newCapacity * int(sizeof(TYPE)));
        for (int i = 0; i < num; i++) {
            TYPE* src = this->buf + this->start + i;
            new (newBuf + newFrontSpare + i) TYPE(std::move(*src));
            src->~TYPE();
        }
        if (this->buf) {
            Memory::Free(this->buf);
        }
        this->buf = newBuf;
        this->capacity = newCapacity;
        this->start = newFrontSpare;
        this->end = newFrontSpare + num;
    }

    /// destroy the live elements and free the storage
    void destroy() {
        this->clear();
        if (this->buf) {
            Memory::Free(this->buf);
        }
        this->buf = nullptr;
        this->capacity = this->start = this->end = 0;
    }

    /// destroy the live elements, keep the storage and front spare
    void clear() {
        for (int i = this->start; i < this->end; i++) {
            this->buf[i].~TYPE();
        }
        this->end = this->start;
    }

    /// make room for one element before the live element at index
    TYPE* prepareInsert(int index, bool& outSlotHoldsElement) {
        o_assert((index >= 0) && (index <= this->size()));
        outSlotHoldsElement = true;
        const int num = this->size();
        if (index == num) {
            // append
            if (this->backSpare() > 0) {
                outSlotHoldsElement = false;
                return this->buf + this->end++;
            } else if (this->frontSpare() > 0) {
                if (0 == num) {
                    outSlotHoldsElement = false;
                    return this->buf + --this->start;
                }
                return this->moveFrontDown(index);
            }
        } else if (index == 0) {
            // prepend
            if (this->frontSpare() > 0) {
                outSlotHoldsElement = false;
                return this->buf + --this->start;
            } else if (this->backSpare() > 0) {
                return this->moveBackUp(index);
            }
        } else {
            if ((this->backSpare() > 0) && (this->backSpare() >= this->frontSpare())) {
                return this->moveBackUp(index);
            } else if (this->frontSpare() > 0) {
                return this->moveFrontDown(index);
            }
        }
        o_assert(false);
        return nullptr;
    }

    /// insert a copy or moved value at index (room must exist)
    template<class V> void insert(int index, V&& elm) {
        bool holdsElement = false;
        TYPE* slot = this->prepareInsert(index, holdsElement);
        if (holdsElement) {
            *slot = std::forward<V>(elm);
        } else {
            new (slot) TYPE(std::forward<V>(elm));
        }
    }

    /// construct a new element in the first back-spare slot
    template<class... ARGS> TYPE& emplaceBack(ARGS&&... args) {
        o_assert(this->backSpare() > 0);
        TYPE* slot = new (this->buf + this->end) TYPE(std::forward<ARGS>(args)...);
        this->end++;
        return *slot;
    }

    /// destroy the element at index and close the gap
    void erase(int index) {
        const int num = this->size();
        o_assert((index >= 0) && (index < num));
        if (index == num - 1) {
            this->buf[--this->end].~TYPE();
        } else if (index == 0) {
            this->buf[this->start++].~TYPE();
        } else if (index < (num >> 1)) {
            for (int i = this->start + index; i > this->start; i--) {
                this->buf[i] = std::move(this->buf[i - 1]);
            }
            this->buf[this->start++].~TYPE();
        } else {
            for (int i = this->start + index; i < this->end - 1; i++) {
                this->buf[i] = std::move(this->buf[i + 1]);
            }
            this->buf[--this->end].~TYPE();
        }
    }

    /// remove the element at index by moving the last element into its place
    void eraseSwap(int index) {
        o_assert((index >= 0) && (index < this->size()));
        if (index != this->size() - 1) {
            this->buf[this->start + index] = std::move(this->buf[this->end - 1]);
        }
        this->buf[--this->end].~TYPE();
    }

    /// make room for n more elements; a new block puts frontSpareOnGrowth slots in front
    void reserve(int n, int frontSpareOnGrowth) {
        const int needed = this->size() + n;
        if (this->capacity < needed) {
            this->alloc(needed, frontSpareOnGrowth);
        }
    }

    /// grow a full buffer by containerGrowBy; a full fixed-capacity buffer is a fatal error.
    /// centred puts half the new room in front of the elements
    void growIfFull(int minGrow, int maxGrow, bool centred) {
        if (this->size() == this->capacity) {
            const int growBy = containerGrowBy(this->capacity, minGrow, maxGrow);
            o_assert2(growBy > 0, "fixed-capacity container is full");
            this->alloc(this->capacity + growBy, centred ? (growBy >> 1) : 0);
        }
    }

    /// index of the first element for which before(element) is false; the elements must be
    /// ordered so that all those before come first
    template<class BEFORE> int lowerBound(BEFORE before) const {
        int lo = 0;
        int hi = this->size();
        while (lo < hi) {
            const int mid = lo + ((hi - lo) >> 1);
            if (before((*this)[mid])) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo;
    }

    /// move the live elements down to slot 0 (start becomes 0)
    void moveToFront() {
        const int num = this->size();
        for (int i = 0; i < num; i++) {
            new (this->buf + i) TYPE(std::move(this->buf[this->start + i]));
            this->buf[this->start + i].~TYPE();
        }
        this->start = 0;
        this->end = num;
    }

    TYPE* buf = nullptr;
    int capacity = 0;
    int start = 0;
    int end = 0;

private:
    TYPE* moveBackUp(int index) {
        new (this->buf + this->end) TYPE(std::move(this->buf[this->end - 1]));
        for (int i = this->end - 1; i > this->start + index; i--) {
            this->buf[i] = std::move(this->buf[i - 1]);
        }
        this->end++;
        return this->buf + this->start + index;
    }
    TYPE* moveFrontDown(int index) {
        new (this->buf + this->start - 1) TYPE(std::move(this->buf[this->start]));
        for (int i = this->start; i <= this->start + index - 2; i++) {
            this->buf[i] = std::move(this->buf[i + 1]);
        }
        this->start--;
        return this->buf + this->start + index;
    }
    void copyFrom(const elementBuffer& rhs) {
        if (rhs.capacity > 0) {
            this->buf = (TYPE*) Memory::Alloc(rhs.capacity * int(sizeof(TYPE)));
            this->capacity = rhs.capacity;
            this->start = rhs.start;
            this->end = rhs.start;
            for (int i = rhs.start; i < rhs.end; i++) {
                new (this->buf + i) TYPE(rhs.buf[i]);
                this->end++;
            }
        }
    }
    void moveFrom(elementBuffer& rhs) {
        this->buf = rhs.buf;
        this->capacity = rhs.capacity;
        this->start = rhs.start;
        this->end = rhs.end;
        rhs.buf = nullptr;
        rhs.capacity = rhs.start = rhs.end = 0;
    }
};

} // namespace _priv
} // namespace Oryol
