#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Locator
    @brief the name under which a resource is shared

    A locator is shared unless its signature is NonSharedSignature; only
    shared locators take part in registry lookups, so a second creation with
    an equal shared locator returns the first resource. Locators hold string
    atoms of the calling thread: build them on the render thread that owns
    the resources.
*/
#include <cstdint>
#include "Core/String/StringAtom.h"

namespace Oryol {

class Locator {
public:
    static constexpr uint32_t NonSharedSignature = 0xFFFFFFFF;
    static constexpr uint32_t DefaultSignature = 0xFFFFFFFE;

    /// non-shared, empty location
    Locator() {}
    /// shared, default signature
    Locator(const char* loc) : location(loc), signature(DefaultSignature) {}
    /// shared, default signature
    Locator(const StringAtom& loc) : location(loc), signature(DefaultSignature) {}
    /// shared (unless the signature says otherwise), explicit signature
    Locator(const char* loc, uint32_t sig) : location(loc), signature(sig) {}
    Locator(const StringAtom& loc, uint32_t sig) : location(loc), signature(sig) {}
    /// non-shared locator with a name
    static Locator NonShared(const StringAtom& loc) { return Locator(loc, NonSharedSignature); }
    /// non-shared locator without a name
    static Locator NonShared() { return Locator(); }

    bool operator==(const Locator& rhs) const { return (this->signature == rhs.signature) && (this->location == rhs.location); }
    bool operator!=(const Locator& rhs) const { return !(*this == rhs); }
    /// order by signature, then by location
    bool operator<(const Locator& rhs) const {
        if (this->signature != rhs.signature) {
            return this->signature < rhs.signature;
        }
        return this->location < rhs.location;
    }

    const StringAtom& Location() const { return this->location; }
    uint32_t Signature() const { return this->signature; }
    bool IsShared() const { return NonSharedSignature != this->signature; }

private:
    StringAtom location;
    uint32_t signature = NonSharedSignature;
};

} // namespace Oryol
