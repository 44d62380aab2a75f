#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::VertexWriter
    @brief encodes float values into packed vertex formats

    Each writer stores its values at the pointer and returns the pointer just
    past them, or null (writing nothing) when the format does not take that
    number of values. Values are clamped to the format's range before they are
    scaled; normalised formats round to nearest (halves away from zero), the
    others truncate. No bounds are checked.
*/
#include <cstdint>
#include "Gfx/GfxTypes.h"

namespace Oryol {

class VertexWriter {
public:
    /// one 32-bit float, whatever the format
    static uint8_t* Write1(uint8_t* ptr, VertexFormat::Code fmt, float x);
    /// Float2, Short2, Short2N
    static uint8_t* Write2(uint8_t* ptr, VertexFormat::Code fmt, float x, float y);
    /// Float3; any other format goes to Write4 with w = 0
    static uint8_t* Write3(uint8_t* ptr, VertexFormat::Code fmt, float x, float y, float z);
    /// Float4, Byte4, Byte4N, UByte4, UByte4N, Short4, Short4N, Int10_2N
    static uint8_t* Write4(uint8_t* ptr, VertexFormat::Code fmt, float x, float y, float z, float w);
};

} // namespace Oryol
