#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::gfxState
    @brief the state of a set-up graphics module
*/
#include "Core/RunLoop.h"
#include "Gfx/GfxFrameInfo.h"
#include "Gfx/GfxSetup.h"
#include "Gfx/private/displayMgr.h"
#include "Gfx/private/gfxResourceContainer.h"
#include "Gfx/private/renderer.h"

namespace Oryol {
namespace _priv {

class gfxState {
public:
    GfxSetup gfxSetup;
    GfxFrameInfo frameInfo;
    RunLoop::Id runLoopId = RunLoop::InvalidId;
    class displayMgr displayManager;
    class renderer renderer;
    gfxResourceContainer resourceContainer;
};

} // namespace _priv
} // namespace Oryol
