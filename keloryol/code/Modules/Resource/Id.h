#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Id
    @brief 64-bit handle of a pooled resource

    Slot index in bits 0-15, resource type in bits 16-31, unique stamp in
    bits 32-63. The stamp makes an id of a freed or reused slot detectable.
    All bits set is the invalid id.
*/
#include <cstdint>

namespace Oryol {

class Id {
public:
    typedef uint16_t SlotIndexT;
    typedef uint16_t TypeT;
    typedef uint32_t UniqueStampT;

    static constexpr SlotIndexT InvalidSlotIndex = 0xFFFF;
    static constexpr TypeT InvalidType = 0xFFFF;
    static constexpr UniqueStampT InvalidUniqueStamp = 0xFFFFFFFF;

    union {
        struct {
            SlotIndexT SlotIndex;
            TypeT Type;
            UniqueStampT UniqueStamp;
        };
        uint64_t Value;
    };

    /// the invalid id
    Id() : Value(0xFFFFFFFFFFFFFFFFull) {}
    Id(UniqueStampT stamp, SlotIndexT slotIndex, TypeT type) : Value(0) {
        this->SlotIndex = slotIndex;
        this->Type = type;
        this->UniqueStamp = stamp;
    }
    static Id InvalidId() { return Id(); }

    /// true unless the stamp is the invalid stamp
    bool IsValid() const { return InvalidUniqueStamp != this->UniqueStamp; }
    /// make this the invalid id
    void Invalidate() { this->Value = 0xFFFFFFFFFFFFFFFFull; }

    bool operator==(const Id& rhs) const { return this->Value == rhs.Value; }
    bool operator!=(const Id& rhs) const { return this->Value != rhs.Value; }
    bool operator<(const Id& rhs) const { return this->Value < rhs.Value; }
    bool operator>(const Id& rhs) const { return this->Value > rhs.Value; }
    bool operator<=(const Id& rhs) const { return this->Value <= rhs.Value; }
    bool operator>=(const Id& rhs) const { return this->Value >= rhs.Value; }
};
static_assert(sizeof(Id) == 8, "Id must be 64 bits");

} // namespace Oryol
