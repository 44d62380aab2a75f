/*
 * Keeps a byte buffer in malloc storage and offers it through the same random-access calls as
 * other sources. length_ marks how much of the storage is valid: reads are checked against it,
 * writes may raise it and truncation lowers it without giving memory back. The length is capped at
 * the int32_t maximum.
 */
#include "extra_info/memory_source.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace extra_info {

// Null data, a size of zero or less, or a failed allocation leaves an empty source, which Open
// reports as length 0.
MemorySource::MemorySource(const void* data, int32_t size) {
    if (size > 0 && data) {
        data_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        if (data_) {
            std::memcpy(data_, data, static_cast<size_t>(size));
            length_ = size;
        }
    }
}

MemorySource::~MemorySource() { std::free(data_); }

int32_t MemorySource::Open(uint64_t* size) {
    if (size) *size = static_cast<uint64_t>(length_);
    return 0;
}

int32_t MemorySource::Read(void* buffer, int32_t length, int64_t offset) {
    if (length < 0 || offset < 0 || (length > 0 && !buffer)) return -1;
    // The first test keeps length_ - offset from going negative. With 10 bytes held, reading 3 at
    // offset 8 is refused, while reading 0 at offset 10 succeeds.
    if (offset > length_ || length > length_ - offset) return -1;
    if (length > 0) std::memcpy(buffer, data_ + offset, static_cast<size_t>(length));
    return 0;
}

int32_t MemorySource::Write(const void* buffer, int32_t length, int64_t offset) {
    if (length < 0 || (length > 0 && !buffer)) return -1;
    const int64_t start = offset < 0 ? length_ : offset;
    if (start > std::numeric_limits<int32_t>::max()) return -1;
    const int64_t end = start + length;
    if (end > std::numeric_limits<int32_t>::max()) return -1;
    if (end > length_) {
        // The old buffer is freed after the new one is filled, so a failed allocation leaves the
        // contents intact. Writing 5 bytes at 15 into a 10-byte source allocates 20, copies 10 and
        // zeroes bytes 10 to 14.
        auto* grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(end)));
        if (!grown) return -1;
        if (length_ > 0) std::memcpy(grown, data_, static_cast<size_t>(length_));
        // A gap left by a write beyond the end reads as zeros.
        if (start > length_) std::memset(grown + length_, 0, static_cast<size_t>(start - length_));
        std::free(data_);
        data_ = grown;
    }
    if (length > 0) std::memcpy(data_ + start, buffer, static_cast<size_t>(length));
    if (end > length_) length_ = static_cast<int32_t>(end);
    return 0;
}

int32_t MemorySource::Truncate(int64_t length) {
    if (length < 0 || length > length_) return -1;
    // Bytes past the new length stay in storage but cannot reappear, because growth copies just
    // the first length_ bytes.
    length_ = static_cast<int32_t>(length);
    return 0;
}

void MemorySource::CopyOut(void** data, int32_t* size) const {
    if (length_ <= 0) {
        *size = 0;
        return;
    }
    void* copy = std::malloc(static_cast<size_t>(length_));
    // A failed allocation looks like empty contents to the caller, so data may be used only when
    // size is above 0.
    if (!copy) {
        *size = 0;
        return;
    }
    std::memcpy(copy, data_, static_cast<size_t>(length_));
    *data = copy;
    *size = length_;
}

}  // namespace extra_info
