/*
 * Makes, copies and frees the byte buffer behind a metadata value. The copying constructors go
 * through CopyFrom, while both assignments build a temporary and swap with it, leaving the
 * temporary's destructor to free the old buffer. An empty value is a null pointer with size zero.
 */
#include "extra_info/serializer/metadata_value.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace extra_info {

MetadataValue::MetadataValue(int32_t value) { CopyFrom(&value, sizeof(value)); }
MetadataValue::MetadataValue(uint64_t value) { CopyFrom(&value, sizeof(value)); }
MetadataValue::MetadataValue(int64_t value) { CopyFrom(&value, sizeof(value)); }
MetadataValue::MetadataValue(double value) { CopyFrom(&value, sizeof(value)); }

MetadataValue::MetadataValue(bool value) {
    const uint8_t byte = value ? 1 : 0;
    CopyFrom(&byte, 1);
}

MetadataValue::MetadataValue(const std::string& text) { CopyFrom(text.data(), text.size()); }

MetadataValue::MetadataValue(const char* text) {
    if (text != nullptr) CopyFrom(text, std::strlen(text));
}

// With adopt the buffer belongs to this object from the call on, even at size zero, where it is
// freed at once; the caller must not free it again.
MetadataValue::MetadataValue(const void* data, uint64_t size, bool adopt) {
    if (size == 0 || data == nullptr) {
        if (adopt) std::free(const_cast<void*>(data));
        return;
    }
    if (adopt) {
        data_ = static_cast<uint8_t*>(const_cast<void*>(data));
        size_ = size;
    } else {
        CopyFrom(data, size);
    }
}

MetadataValue::MetadataValue(const MetadataValue& other) { CopyFrom(other.data_, other.size_); }

// The members start out null and zero, so the swap leaves the source empty.
MetadataValue::MetadataValue(MetadataValue&& other) noexcept { Swap(other); }

MetadataValue& MetadataValue::operator=(const MetadataValue& other) {
    // Copy first so the old buffer goes only once the new one exists (self-assignment too).
    MetadataValue copy(other);
    Swap(copy);
    return *this;
}

MetadataValue& MetadataValue::operator=(MetadataValue&& other) noexcept {
    MetadataValue taken(std::move(other));
    Swap(taken);
    return *this;
}

MetadataValue::~MetadataValue() { std::free(data_); }

void MetadataValue::Swap(MetadataValue& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
}

std::string MetadataValue::ToString() const {
    if (data_ == nullptr) return std::string();
    return std::string(reinterpret_cast<const char*>(data_), size_);
}

// Call this only on a fresh object: it overwrites data_ without freeing it. If malloc fails, the
// throw leaves no buffer behind.
void MetadataValue::CopyFrom(const void* data, uint64_t size) {
    if (size == 0 || data == nullptr) return;
    data_ = static_cast<uint8_t*>(std::malloc(size));
    if (data_ == nullptr) throw std::bad_alloc();
    std::memcpy(data_, data, size);
    size_ = size;
}

}  // namespace extra_info
