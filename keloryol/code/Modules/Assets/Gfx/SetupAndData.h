#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::SetupAndData
    @brief a resource setup record together with the data block it describes
*/
#include <utility>
#include "Core/Containers/Buffer.h"

namespace Oryol {

template<class SETUP> class SetupAndData {
public:
    SetupAndData() = default;
    SetupAndData(const SETUP& setup, Buffer&& data) : Setup(setup), Data(std::move(data)) {}

    SETUP Setup;
    Buffer Data;
};

} // namespace Oryol
