#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::ResourceInfo
    @brief state of one resource and the frames since it was last set
*/
#include "Resource/ResourceState.h"

namespace Oryol {

class ResourceInfo {
public:
    ResourceState::Code State = ResourceState::InvalidState;
    int32_t Age = 0;
};

} // namespace Oryol
