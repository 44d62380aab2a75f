#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::inputMgr
    @brief the input manager the Input facade creates
*/
#include "Input/private/qt/qtInputBackend.h"

namespace Oryol {
namespace _priv {

class inputMgr final : public qtInputBackend {};

} // namespace _priv
} // namespace Oryol
