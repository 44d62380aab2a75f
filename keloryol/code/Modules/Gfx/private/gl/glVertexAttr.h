#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::glVertexAttr
    @brief one vertex attribute as glVertexAttribPointer takes it

    Built by the pipeline factory, cached per location by the renderer and
    compared as a whole 16-byte block.
*/
#include <cstdint>
#include <cstring>

namespace Oryol {
namespace _priv {

struct glVertexAttr {
    uint8_t index = 0;
    uint8_t enabled = 0;
    /// which of the draw state's meshes feeds the attribute
    uint8_t vbIndex = 0;
    /// 0, or the per-copy step rate
    uint8_t divisor = 0;
    uint8_t stride = 0;
    uint8_t size = 0;
    uint8_t normalized = 0;
    uint8_t reserved = 0;
    int32_t offset = 0;
    uint32_t type = 0;

    bool operator==(const glVertexAttr& rhs) const { return 0 == std::memcmp(this, &rhs, sizeof(glVertexAttr)); }
    bool operator!=(const glVertexAttr& rhs) const { return !(*this == rhs); }
};
static_assert(sizeof(glVertexAttr) == 16, "glVertexAttr must be 16 bytes");

} // namespace _priv
} // namespace Oryol
