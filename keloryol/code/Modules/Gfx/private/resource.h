#pragma once
//------------------------------------------------------------------------------
/**
    @file Gfx/private/resource.h
    @brief the pooled resource classes of the graphics module

    These are the slot types of the five resource pools: the common members
    of resourceBase.h plus the GL back end's objects (glResource.h).
*/
#include "Gfx/private/gl/glResource.h"

namespace Oryol {
namespace _priv {

class mesh : public glMesh {};
class texture : public glTexture {};
class shader : public glShader {};
class pipeline : public glPipeline {};
class renderPass : public glRenderPass {};

} // namespace _priv
} // namespace Oryol
