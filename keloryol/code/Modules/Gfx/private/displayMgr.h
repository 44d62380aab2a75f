#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::displayMgr
    @brief the display manager of this build

    Every display manager derives from displayMgrBase; this build uses the
    Qt one. A build for another window system derives displayMgr from its
    own manager here.
*/
#include "Gfx/private/qt/qtDisplayMgr.h"

namespace Oryol {
namespace _priv {

class displayMgr : public qtDisplayMgr { };

} // namespace _priv
} // namespace Oryol
