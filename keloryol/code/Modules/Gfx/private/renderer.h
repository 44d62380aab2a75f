#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::renderer
    @brief the renderer of this build (the OpenGL 3.3 renderer)
*/
#include "Gfx/private/gl/glRenderer.h"

namespace Oryol {
namespace _priv {

class renderer : public glRenderer {};

} // namespace _priv
} // namespace Oryol
