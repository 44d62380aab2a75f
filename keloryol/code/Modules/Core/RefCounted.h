#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::RefCounted
    @brief base of engine objects shared by an intrusive atomic reference count

    Objects live in blocks from Oryol::Memory (class-level new/delete), so
    that destroy() can hand the block back there. Hold them in Oryol::Ptr.
*/
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Core/Memory.h"

namespace Oryol {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    /// destroy the object and return its memory to the engine heap
    virtual void destroy() { delete this; }
    virtual ~RefCounted() = default;

    static void* operator new(std::size_t size) { return Memory::Alloc(int(size)); }
    static void operator delete(void* p) { Memory::Free(p); }

    /// increment the count
    void addRef() { this->refCount.fetch_add(1, std::memory_order_relaxed); }
    /// decrement the count, the last release destroys the object
    void release() {
        if (this->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->destroy();
        }
    }
    /// current count
    int32_t GetRefCount() const { return this->refCount.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> refCount{0};
};

} // namespace Oryol
