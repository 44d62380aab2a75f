#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "extra_info/serializer/metadata_value.h"

namespace vel_testing {

inline std::string ByteString(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

template <class T>
std::string PodBytes(const T& value) {
    return extra_info::PodValue(value).ToString();
}

}  // namespace vel_testing
