#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::ResourceState
    @brief life-cycle state of a pooled resource

    A free slot is Initial; creation moves it through Setup (or Pending for
    asynchronous creation) to Valid or Failed. InvalidState is only ever a
    query result.
*/
#include <cstdint>

namespace Oryol {

class ResourceState {
public:
    enum Code : int32_t {
        Initial = 0,
        Setup,
        Pending,
        Valid,
        Failed,

        NumStates,
        InvalidState,
    };
};

} // namespace Oryol
