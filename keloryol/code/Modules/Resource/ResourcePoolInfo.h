#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::ResourcePoolInfo
    @brief slot counts of one resource pool
*/
#include "Resource/ResourceState.h"

namespace Oryol {

class ResourcePoolInfo {
public:
    int32_t NumSlotsByState[ResourceState::NumStates] = {};
    uint16_t ResourceType = 0xFFFF;
    int32_t NumSlots = 0;
    int32_t NumUsedSlots = 0;
    int32_t NumFreeSlots = 0;
};

} // namespace Oryol
