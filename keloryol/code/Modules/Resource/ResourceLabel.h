#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::ResourceLabel
    @brief the group by which resources are destroyed together

    Fresh labels come from the resource container's counter (0, 1, 2, ...).
    Default is the label at the bottom of the label stack; All matches every
    registered resource when removing.
*/
#include <cstdint>

namespace Oryol {

class ResourceLabel {
public:
    static constexpr uint32_t Default = 0xFFFFFFFD;
    static constexpr uint32_t All = 0xFFFFFFFE;
    static constexpr uint32_t Invalid = 0xFFFFFFFF;

    /// the invalid label
    ResourceLabel() {}
    ResourceLabel(uint32_t label) : Value(label) {}

    bool IsValid() const { return Invalid != this->Value; }

    bool operator==(const ResourceLabel& rhs) const { return this->Value == rhs.Value; }
    bool operator!=(const ResourceLabel& rhs) const { return this->Value != rhs.Value; }

    uint32_t Value = Invalid;
};

} // namespace Oryol
