// The GPU programs of the plane, stitch and sticker objects, as engine shader set-ups. Uniforms are
// vec4 arrays "VSParam" (vertex stage) and "FSParam" (fragment stage); a matrix takes four entries,
// column by column. Each set-up is located by the program's name, so equal set-ups are shared by
// name unless the caller replaces the locator.
#pragma once

#include <cstdint>

#include "Gfx/ShaderSetup.h"

namespace kelrender {

// The layout hashes and byte sizes the programs declare; uploads pass the same values.
struct UniformBlockInfo {
    uint32_t hash;
    int byteSize;
};
constexpr UniformBlockInfo kNormalVSParam{1823451305u, 128};
constexpr UniformBlockInfo kSingleStitchVSParam{2815483685u, 320};
constexpr UniformBlockInfo kSingleLensFSParam{57683234u, 16};
constexpr UniformBlockInfo kDoubleStitchVSParam{2261774691u, 384};
constexpr UniformBlockInfo kSeamBlendFSParam{1878672005u, 16};
constexpr UniformBlockInfo kStickerFlattenVSParam{1823451305u, 128};
constexpr UniformBlockInfo kStickerFlattenFSParam{1249363057u, 16};

// Textured quad: MVP, texture matrix.
Oryol::ShaderSetup NormalProgram();
// One lens onto the equirectangular picture.
Oryol::ShaderSetup SingleFisheyeStitchProgram();
Oryol::ShaderSetup DynamicVertexSingleFisheyeStitchProgram();
// Two lenses in one picture, blended across the seam.
Oryol::ShaderSetup DoubleFisheyeStitchProgram();
// Two lenses in a picture each.
Oryol::ShaderSetup DoubleFisheye2TexturesStitchProgram();
// A stitch program's vertex stage (the grid's own or the CPU vertices' pass-through) with a fragment
// stage that shows one lens only: what the stitch program paints where the seam weight of a whole
// triangle is 1 (lens 0) or 0 (lens 1).
Oryol::ShaderSetup DoubleFisheyeLensProgram(int lens, bool twoImages, bool dynamicVertices);
Oryol::ShaderSetup DynamicVertexDoubleFisheyeStitchProgram();
Oryol::ShaderSetup DynamicVertexDoubleFisheye2TexturesStitchProgram();
// A sticker image painted onto the flat equirectangular picture.
Oryol::ShaderSetup StickerFlattenProgram();

}  // namespace kelrender
