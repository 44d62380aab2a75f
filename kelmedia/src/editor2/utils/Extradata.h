// Codec extradata as an owned byte array; copies never share bytes.
#pragma once

#include <cstdint>

namespace vel {

struct Extradata {
    uint8_t* data = nullptr;  // allocated with new[]
    int32_t size = 0;

    Extradata() = default;
    Extradata(const uint8_t* bytes, int32_t count);
    Extradata(const Extradata& other);
    Extradata& operator=(const Extradata& other);
    ~Extradata();
};

}  // namespace vel
