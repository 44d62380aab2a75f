/*
 * Collects bytes in one heap block that the object owns alone: it can be moved but not copied.
 * Both Add overloads go through the same growth step, which moves the contents to a new block when
 * the capacity is exceeded, so pointers obtained earlier from Add or Data are then invalid. Clear
 * keeps the block for reuse, while destruction and move assignment free it.
 */
#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Buffer
    @brief growable byte block; grows exactly to what is asked
*/
#include <cstdint>
#include "Core/Assertion.h"
#include "Core/Memory.h"

namespace Oryol {

class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& rhs) noexcept : size(rhs.size), capacity(rhs.capacity), data(rhs.data) {
        // The source ends up empty with null data, so its destructor does not free the block taken
        // over here.
        rhs.size = rhs.capacity = 0;
        rhs.data = nullptr;
    }
    Buffer& operator=(Buffer&& rhs) noexcept {
        // Without this check, self-assignment would free the very block it is about to take over.
        if (&rhs != this) {
            this->free();
            this->size = rhs.size;
            this->capacity = rhs.capacity;
            this->data = rhs.data;
            rhs.size = rhs.capacity = 0;
            rhs.data = nullptr;
        }
        return *this;
    }
    ~Buffer() { this->free(); }

    int Size() const { return this->size; }
    int Capacity() const { return this->capacity; }
    bool Empty() const { return 0 == this->size; }

    /// reserve numBytes more bytes at the end, return a pointer to them (uninitialised)
    uint8_t* Add(int numBytes) {
        // With size 10 and capacity 12, Add(6) allocates 16 bytes, copies 10, returns data + 10
        // and leaves size at 16. No slack is added, so the next non-empty Add allocates again.
        if (this->size + numBytes > this->capacity) {
            const int newCapacity = this->size + numBytes;
            uint8_t* newData = (uint8_t*) Memory::Alloc(newCapacity);
            if (this->data) {
                Memory::Copy(this->data, newData, this->size);
                Memory::Free(this->data);
            }
            this->data = newData;
            this->capacity = newCapacity;
        }
        uint8_t* ptr = this->data + this->size;
        this->size += numBytes;
        return ptr;
    }
    /// append a copy of bytes
    void Add(const uint8_t* bytes, int numBytes) {
        uint8_t* dst = this->Add(numBytes);
        Memory::Copy(bytes, dst, numBytes);
    }
    /// size 0, storage kept
    void Clear() { this->size = 0; }
    const uint8_t* Data() const {
        // Data is null until the first allocation; after Clear the check still passes, because the
        // block remains.
        o_assert(this->data);
        return this->data;
    }
    uint8_t* Data() {
        o_assert(this->data);
        return this->data;
    }

private:
    void free() {
        if (this->data) {
            Memory::Free(this->data);
        }
        this->data = nullptr;
        this->size = this->capacity = 0;
    }

    int size = 0;
    int capacity = 0;
    uint8_t* data = nullptr;
};

} // namespace Oryol
