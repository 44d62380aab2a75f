// The programs that colour the fisheye sphere of the render objects. Every vertex carries its
// object-space position and fisheye texture coordinates (one pair per lens). The dynamic-vertex
// variants take one model matrix per drawn copy from four per-copy attributes (instance0..3) and the
// view-projection matrix from "VSParam".
//
// FSParam[0]: single lens x = cut-off angle (radians from -Z); one-texture pair x = narrowing
// switch, y = clip switch, z = seam width in degrees; two-texture pair x = narrowing switch, y = seam
// width in degrees.
#pragma once

#include "Gfx/ShaderSetup.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

constexpr UniformBlockInfo kMatrixVSParam{2635524038u, 64};
constexpr UniformBlockInfo kSeamBlend2TexturesFSParam{423394415u, 16};

Oryol::ShaderSetup SingleFisheyeRenderProgram();
Oryol::ShaderSetup DynamicVertexSingleFisheyeRenderProgram();
Oryol::ShaderSetup DoubleFisheyeRenderProgram();
Oryol::ShaderSetup DynamicVertexDoubleFisheyeRenderProgram();
Oryol::ShaderSetup DoubleFisheye2TexturesRenderProgram();
Oryol::ShaderSetup DynamicVertexDoubleFisheye2TexturesRenderProgram();

}  // namespace kelrender
