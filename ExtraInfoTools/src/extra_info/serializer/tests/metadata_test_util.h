#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "extra_info/serializer/metadata_value.h"

namespace extra_info {
namespace testing_util {

inline std::string Bytes(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

template <class T>
std::string PodBytes(const T& value) {
  return PodValue(value).ToString();
}

}  // namespace testing_util
}  // namespace extra_info
