#pragma once
//------------------------------------------------------------------------------
/**
    @file Gfx/private/resource.h
    @brief the pooled resource classes of the graphics module

    These are the slot types of the five resource pools. The GL back end
    puts its objects into them by deriving its classes from the bases of
    resourceBase.h and making these derive from those.
*/
#include "Gfx/private/resourceBase.h"

namespace Oryol {
namespace _priv {

class mesh : public meshBase { };
class texture : public textureBase { };
class shader : public shaderBase { };
class pipeline : public pipelineBase { };
class renderPass : public renderPassBase { };

} // namespace _priv
} // namespace Oryol
