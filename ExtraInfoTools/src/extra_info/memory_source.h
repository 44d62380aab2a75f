#pragma once

#include <cstdint>

#include "extra_info/io_source.h"

namespace extra_info {

// A private, growable copy of a memory buffer (malloc storage, 32-bit length).
class MemorySource : public IOSource {
public:
    MemorySource(const void* data, int32_t size);
    ~MemorySource() override;
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;

    int32_t Open(uint64_t* size) override;
    int32_t Read(void* buffer, int32_t length, int64_t offset) override;
    int32_t Write(const void* buffer, int32_t length, int64_t offset) override;
    int32_t Truncate(int64_t length) override;

    // A new malloc copy of the contents (the caller frees it); with no contents only
    // `size` is set, to 0, and `data` is left untouched.
    void CopyOut(void** data, int32_t* size) const;

private:
    uint8_t* data_ = nullptr;
    int32_t length_ = 0;
};

}  // namespace extra_info
