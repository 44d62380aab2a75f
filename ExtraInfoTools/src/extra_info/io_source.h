#pragma once

#include <cstdint>

namespace extra_info {

// Random-access bytes of a camera file. Every operation returns 0 on success and the
// source's own nonzero code otherwise; callers pass that code up unchanged.
// A negative offset or length is refused with -1 (appends, offset < 0 in Write, apart).
class IOSource {
public:
    virtual ~IOSource() = default;
    // Makes the source ready and reports its length in bytes.
    virtual int32_t Open(uint64_t* size) = 0;
    // Copies exactly `length` bytes starting at `offset`.
    virtual int32_t Read(void* buffer, int32_t length, int64_t offset) = 0;
    // Writes `length` bytes at `offset`; a negative offset appends them.
    virtual int32_t Write(const void* buffer, int32_t length, int64_t offset) = 0;
    // Cuts the source to `length` bytes.
    virtual int32_t Truncate(int64_t length) = 0;
};

}  // namespace extra_info
