/*
 * Deep copies of a codec's extradata bytes, each freed by its own object.
 */
#include "editor2/utils/Extradata.h"

#include <cstring>
#include <utility>

namespace vel {

// A negative count becomes size 0, which still allocates a zero-length array.
Extradata::Extradata(const uint8_t* bytes, int32_t count) : size(count > 0 ? count : 0) {
    data = new uint8_t[size];
    if (size > 0 && bytes) std::memcpy(data, bytes, size);
}

Extradata::Extradata(const Extradata& other) : Extradata(other.data, other.size) {}

Extradata& Extradata::operator=(const Extradata& other) {
    if (this != &other) {
        // The copy allocates before anything changes, so a failed allocation leaves this object
        // intact.
        Extradata copy(other);
        std::swap(data, copy.data);
        std::swap(size, copy.size);
    }
    return *this;
}

Extradata::~Extradata() { delete[] data; }

}  // namespace vel
