// The GPU programs of the colour filters, as engine shader set-ups. Every program draws the
// full-screen quad; uniforms are vec4 arrays ("VSParam", "FSParam", "FSParams") uploaded whole on
// every draw with the layout hash and byte size below. Each set-up is located by the program's
// name, so filters of one program share it.
#pragma once

#include "Gfx/ShaderSetup.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

// Fragment stage: one vec4 of scalar settings.
constexpr UniformBlockInfo kFilterFSParam{3604235117u, 16};
// Vertex stage: the texel step (1 / width, 1 / height).
constexpr UniformBlockInfo kFilterTexelStep{1402390557u, 16};
// Vertex stage: a 4x4 matrix by columns.
constexpr UniformBlockInfo kFilterMatrix{2740031651u, 64};

// Fixed looks: colour curves, maps, vignettes and textures read from look-up images.
Oryol::ShaderSetup ThreeChannelLookupProgram();
Oryol::ShaderSetup FrostlineProgram();
Oryol::ShaderSetup InkwellProgram();
Oryol::ShaderSetup LookupVignetteProgram();
Oryol::ShaderSetup BOLookupProgram();
Oryol::ShaderSetup GrayScaleProgram();
Oryol::ShaderSetup EarlyBirdProgram();
Oryol::ShaderSetup ValenciaProgram();
Oryol::ShaderSetup ToasterProgram();
Oryol::ShaderSetup BrannanProgram();
Oryol::ShaderSetup HefeProgram();
Oryol::ShaderSetup SutroProgram();
// Skin smoothing, from gentle (1) to strong (5).
Oryol::ShaderSetup BeautifyLevel1Program();
Oryol::ShaderSetup BeautifyLevel2Program();
Oryol::ShaderSetup BeautifyLevel3Program();
Oryol::ShaderSetup BeautifyLevel4Program();
Oryol::ShaderSetup BeautifyLevel5Program();

// Filters with settings.
Oryol::ShaderSetup AlphaBlendProgram();
Oryol::ShaderSetup AlphaMaskBlendProgram();
Oryol::ShaderSetup WatermarkProgram();
Oryol::ShaderSetup LookupProgram();
Oryol::ShaderSetup LutProgram();
Oryol::ShaderSetup RoundedRectangleProgram();
Oryol::ShaderSetup Transform3DProgram();
Oryol::ShaderSetup SharpenProgram();
Oryol::ShaderSetup SobelEdgeProgram();
Oryol::ShaderSetup SketchProgram();

}  // namespace kelrender
