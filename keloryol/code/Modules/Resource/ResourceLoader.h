#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::ResourceLoader
    @brief produces one resource asynchronously

    Held by Ptr in the resource container's pending list; Continue() is
    called once per frame until it answers a state other than Pending.
*/
#include "Core/RefCounted.h"
#include "Resource/Id.h"
#include "Resource/Locator.h"
#include "Resource/ResourceState.h"

namespace Oryol {

class ResourceLoader : public RefCounted {
public:
    /// locator of the resource this loader produces
    virtual Locator GetLocator() const = 0;
    /// begin loading, return the id that will be filled
    virtual Id Start() = 0;
    /// advance loading, Pending while still working
    virtual ResourceState::Code Continue() = 0;
    /// stop loading
    virtual void Cancel() = 0;
};

} // namespace Oryol
