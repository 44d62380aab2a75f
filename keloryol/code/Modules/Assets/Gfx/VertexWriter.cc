//------------------------------------------------------------------------------
//  VertexWriter.cc
//------------------------------------------------------------------------------
#include "Assets/Gfx/VertexWriter.h"
#include <cmath>
#include <cstring>

namespace Oryol {

namespace {
// Inclusive at both ends. The helpers below call it before they convert to an integer, so the
// narrowing casts that follow get a value that already fits the target type.
float
clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Copies the value's bytes in the machine's own byte order and returns the next write position.
// Callers chain that position from one component to the next.
template<class T> uint8_t*
put(uint8_t* ptr, T v) {
    // A packed vertex can put a component at any byte offset, so memcpy is used because it needs
    // no alignment, unlike a store through a cast pointer.
    std::memcpy(ptr, &v, sizeof(T));
    return ptr + sizeof(T);
}

// clamp, scale, round half away from zero
long
normalised(float v, float lo, float scale) {
    // With lo = -1 the range is symmetric: scale 127 gives -127 to 127, so -128 is never produced.
    return std::lround(clamp(v, lo, 1.0f) * scale);
}

// clamp, truncate toward zero
long
truncated(float v, float lo, float hi) {
    return long(clamp(v, lo, hi));
}

// Serves the two-value and four-value short formats. Only the N variants scale: 0.5 becomes 16384
// in Short2N (16383.5 rounded) but 0 in Short2.
uint8_t*
putShort(uint8_t* ptr, VertexFormat::Code fmt, float v) {
    const bool norm = (VertexFormat::Short2N == fmt) || (VertexFormat::Short4N == fmt);
    const long i = norm ? normalised(v, -1.0f, 32767.0f) : truncated(v, -32768.0f, 32767.0f);
    return put<int16_t>(ptr, int16_t(i));
}
} // namespace

//------------------------------------------------------------------------------
uint8_t*
VertexWriter::Write1(uint8_t* ptr, VertexFormat::Code fmt, float x) {
    return put<float>(ptr, x);
}

//------------------------------------------------------------------------------
uint8_t*
VertexWriter::Write2(uint8_t* ptr, VertexFormat::Code fmt, float x, float y) {
    switch (fmt) {
        case VertexFormat::Float2:
            ptr = put<float>(ptr, x);
            return put<float>(ptr, y);
        case VertexFormat::Short2:
        case VertexFormat::Short2N:
            ptr = putShort(ptr, fmt, x);
            return putShort(ptr, fmt, y);
        default:
            return nullptr;
    }
}

//------------------------------------------------------------------------------
uint8_t*
VertexWriter::Write3(uint8_t* ptr, VertexFormat::Code fmt, float x, float y, float z) {
    if (VertexFormat::Float3 == fmt) {
        ptr = put<float>(ptr, x);
        ptr = put<float>(ptr, y);
        return put<float>(ptr, z);
    }
    // Formats that Write4 does not take, such as Float2, come back from there as null.
    return Write4(ptr, fmt, x, y, z, 0.0f);
}

//------------------------------------------------------------------------------
uint8_t*
VertexWriter::Write4(uint8_t* ptr, VertexFormat::Code fmt, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    switch (fmt) {
        case VertexFormat::Float4:
            for (float f : v) {
                ptr = put<float>(ptr, f);
            }
            return ptr;
        case VertexFormat::Byte4:
            for (float f : v) {
                // Clamping comes before truncation: 200 gives 127, and -3.7 gives -3.
                ptr = put<int8_t>(ptr, int8_t(truncated(f, -128.0f, 127.0f)));
            }
            return ptr;
        case VertexFormat::Byte4N:
            for (float f : v) {
                ptr = put<int8_t>(ptr, int8_t(normalised(f, -1.0f, 127.0f)));
            }
            return ptr;
        case VertexFormat::UByte4:
            for (float f : v) {
                ptr = put<uint8_t>(ptr, uint8_t(truncated(f, 0.0f, 255.0f)));
            }
            return ptr;
        case VertexFormat::UByte4N:
            for (float f : v) {
                // The lower bound is 0 here, so negative input ends as 0, while 0.5 gives 127.5
                // and is stored as 128.
                ptr = put<uint8_t>(ptr, uint8_t(normalised(f, 0.0f, 255.0f)));
            }
            return ptr;
        case VertexFormat::Short4:
        case VertexFormat::Short4N:
            for (float f : v) {
                ptr = putShort(ptr, fmt, f);
            }
            return ptr;
        case VertexFormat::Int10_2N: {
            // unsigned normalised: x, y, z in 10 bits each, w in the top 2 bits
            const uint32_t packed = uint32_t(normalised(x, 0.0f, 1023.0f)) | (uint32_t(normalised(y, 0.0f, 1023.0f)) << 10) |
                                    (uint32_t(normalised(z, 0.0f, 1023.0f)) << 20) | (uint32_t(normalised(w, 0.0f, 3.0f)) << 30);
            // Each field is clamped to its own width before the shift, so no field spills into its
            // neighbour. For (1, 0, 0.5, 1) the fields are 1023, 0, 512 and 3.
            return put<uint32_t>(ptr, packed);
        }
        // The switch is decided before anything is stored, so a refused format leaves the target
        // bytes as they were.
        default:
            return nullptr;
    }
}

} // namespace Oryol
