#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace extra_info {

// One metadata value: an owned run of bytes. Numbers are kept little-endian at their natural
// width, as the machine holds them. The buffer comes from malloc and is released with free,
// because it crosses the library boundary that way.
class MetadataValue {
public:
    MetadataValue() = default;
    explicit MetadataValue(int32_t value);
    explicit MetadataValue(uint64_t value);
    explicit MetadataValue(int64_t value);
    explicit MetadataValue(double value);
    explicit MetadataValue(bool value);
    explicit MetadataValue(const std::string& text);
    // Without this a string literal would pick the bool constructor.
    explicit MetadataValue(const char* text);
    // adopt: take over `data` (which must come from malloc) instead of copying it.
    MetadataValue(const void* data, uint64_t size, bool adopt = false);

    MetadataValue(const MetadataValue& other);
    MetadataValue(MetadataValue&& other) noexcept;
    MetadataValue& operator=(const MetadataValue& other);
    MetadataValue& operator=(MetadataValue&& other) noexcept;
    virtual ~MetadataValue();

    void Swap(MetadataValue& other) noexcept;

    const uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    std::string ToString() const;

    // A zeroed T over which the first min(size, sizeof(T)) bytes are copied: short values fill
    // only the low bytes, long ones are cut.
    template <class T>
    T As() const {
        static_assert(std::is_trivially_copyable<T>::value, "As<T> needs a plain type");
        T out;
        std::memset(static_cast<void*>(&out), 0, sizeof(T));
        if (data_ != nullptr) {
            std::memcpy(static_cast<void*>(&out), data_, size_ < sizeof(T) ? size_ : sizeof(T));
        }
        return out;
    }

private:
    void CopyFrom(const void* data, uint64_t size);

    uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
};

// The bytes of a plain value (a number or a small record) as a metadata value.
template <class T>
MetadataValue PodValue(const T& value) {
    static_assert(std::is_trivially_copyable<T>::value, "PodValue needs a plain type");
    return MetadataValue(&value, sizeof(T));
}

}  // namespace extra_info
