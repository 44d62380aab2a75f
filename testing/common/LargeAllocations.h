// Counts the allocations through new of at least a size, made on every thread or only on the
// threads that ask. It replaces every plain form of new and delete, so that no allocation pairs
// with another allocator's release: include it in one file of a program only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace vel_testing {

class LargeAllocations {
public:
    // Allocations of `bytes` or more count from now on: on every thread, or (everyThread false)
    // only on a thread between its CountOnThisThread(true) and CountOnThisThread(false).
    static void CountFrom(size_t bytes, bool everyThread) {
        EveryThread().store(everyThread);
        Bytes().store(bytes);
    }
    static void CountOnThisThread(bool on) { ThisThread() = on; }
    static long Count() { return Counter().load(); }

    static void Seen(size_t size) noexcept {
        const size_t from = Bytes().load(std::memory_order_relaxed);
        if (from != 0 && size >= from && (ThisThread() || EveryThread().load(std::memory_order_relaxed))) ++Counter();
    }

private:
    static std::atomic<size_t>& Bytes() {
        static std::atomic<size_t> bytes{0};
        return bytes;
    }
    static std::atomic<bool>& EveryThread() {
        static std::atomic<bool> every{false};
        return every;
    }
    static bool& ThisThread() {
        thread_local bool on = false;
        return on;
    }
    static std::atomic<long>& Counter() {
        static std::atomic<long> count{0};
        return count;
    }
};

}  // namespace vel_testing

void* operator new(size_t size) {
    vel_testing::LargeAllocations::Seen(size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
