// The programs that colour the fisheye sphere of the render objects. Every vertex carries its
// object-space position and fisheye texture coordinates (one pair per lens). The dynamic-vertex
// variants take one model matrix per drawn copy from four per-copy attributes (instance0..3) and the
// view-projection matrix from "VSParam".
//
// FSParam[0]: single lens x = cut-off angle (radians from -Z); one-texture pair x = narrowing
// switch, y = clip switch, z = seam width in degrees; two-texture pair x = narrowing switch, y = seam
// width in degrees.
//
// The YUV variants draw both lenses from one YUV picture's planes (Y, then UV for NV12 or U and V),
// converting as they sample: FSParam[0] as for the one-texture pair, FSParam[1..4] the colour
// matrix the converter would use. They show what the RGB variant shows of the converter's output.
#pragma once

#include "Gfx/ShaderSetup.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

constexpr UniformBlockInfo kMatrixVSParam{2635524038u, 64};
constexpr UniformBlockInfo kSeamBlend2TexturesFSParam{423394415u, 16};
constexpr UniformBlockInfo kSeamBlendYuvFSParam{3169041217u, 80};

Oryol::ShaderSetup SingleFisheyeRenderProgram();
Oryol::ShaderSetup DynamicVertexSingleFisheyeRenderProgram();
Oryol::ShaderSetup DoubleFisheyeRenderProgram();
Oryol::ShaderSetup DynamicVertexDoubleFisheyeRenderProgram();
Oryol::ShaderSetup DoubleFisheye2TexturesRenderProgram();
Oryol::ShaderSetup DynamicVertexDoubleFisheye2TexturesRenderProgram();
// nv12: Y and interleaved UV; else Y, U and V.
Oryol::ShaderSetup DoubleFisheyeYuvRenderProgram(bool nv12);
Oryol::ShaderSetup DynamicVertexDoubleFisheyeYuvRenderProgram(bool nv12);

}  // namespace kelrender
