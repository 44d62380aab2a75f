// The conversion programs of the colour converters: a pass-through vertex stage with a 4 x 4 vertex
// matrix ("VSParam") and a fragment stage that multiplies (Y, Cb, Cr, 1) by the colour matrix
// ("FSParam"), both 64-byte blocks at slot 0.
#pragma once

#include "Gfx/ShaderSetup.h"

namespace kelrender {

// yTexture and uvTexture (2D); the colour is not clamped.
Oryol::ShaderSetup NV12ToRGBProgram();
// yTexture, uTexture and vTexture (2D); colour clamped to [0, 1], alpha 1.
Oryol::ShaderSetup YUV420PToRGBProgram();
// yTexture and uvTexture as rectangle textures addressed in luma texels; clamped, alpha 1.
Oryol::ShaderSetup TextureRectNV12ToRGBProgram();

}  // namespace kelrender
