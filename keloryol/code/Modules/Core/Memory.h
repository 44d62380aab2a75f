#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Memory
    @brief heap and byte-copy primitives of the engine (sizes are byte counts)
*/
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Oryol {

class Memory {
public:
    /// allocate a block from the process heap
    static void* Alloc(int size) { return std::malloc(size_t(size)); }
    /// resize a block
    static void* ReAlloc(void* p, int size) { return std::realloc(p, size_t(size)); }
    /// return a block to the heap
    static void Free(void* p) { std::free(p); }
    /// set numBytes bytes to a value
    static void Fill(void* to, int numBytes, uint8_t value) { std::memset(to, value, size_t(numBytes)); }
    /// set numBytes bytes to zero
    static void Clear(void* to, int numBytes) { std::memset(to, 0, size_t(numBytes)); }
    /// copy non-overlapping bytes (source first)
    static void Copy(const void* from, void* to, int numBytes) {
        if (numBytes > 0) {
            std::memcpy(to, from, size_t(numBytes));
        }
    }
    /// copy possibly overlapping bytes (source first)
    static void Move(const void* from, void* to, int numBytes) {
        if (numBytes > 0) {
            std::memmove(to, from, size_t(numBytes));
        }
    }
};

} // namespace Oryol
