// Counts the process's trims of the allocator's heaps (malloc_trim walks every arena under its
// lock) and passes each on to the C library. It defines the C library's function: include it in
// one file of a test program only.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cstddef>

namespace vel_testing {

inline std::atomic<int>& HeapTrims() {
    static std::atomic<int> trims{0};
    return trims;
}

}  // namespace vel_testing

extern "C" int malloc_trim(size_t pad) noexcept {
    ++vel_testing::HeapTrims();
    static const auto trim = reinterpret_cast<int (*)(size_t)>(dlsym(RTLD_NEXT, "malloc_trim"));
    return trim != nullptr ? trim(pad) : 0;
}
