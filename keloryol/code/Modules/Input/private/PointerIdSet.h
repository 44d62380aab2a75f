#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::PointerIdSet
    @brief up to 32 pointer ids that keep the order in which they were added

    Positions that travel with a set are one per slot, in slot order.
*/
#include <cstdint>
#include <set>

namespace Oryol {
namespace _priv {

class PointerIdSet {
public:
    static constexpr int MaxPointers = 32;

    PointerIdSet();

    /// number of occupied slots
    int count() const;
    /// true when the id is in the set
    bool contains(int64_t id) const;
    /// slot of an id that must be in the set (fatal when it is not)
    int indexOf(int64_t id) const;
    /// add an id to the lowest free slot (nothing when present, fatal when full)
    void add(int64_t id);
    /// the earliest added id (fatal on an empty set)
    int64_t first() const;
    /// free every slot whose id is in the given set
    void removeAll(const std::set<int64_t>& removeIds);
    /// free all slots
    void clearAll();

    int64_t ids[MaxPointers];
    uint8_t used[MaxPointers];
    int64_t order[MaxPointers];
    int64_t nextOrder = 0;
};

} // namespace _priv
} // namespace Oryol
