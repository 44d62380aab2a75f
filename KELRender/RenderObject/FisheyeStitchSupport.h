// Pieces the flat fisheye stitch objects share: the seam weight, the camera's orientation turn,
// the pipeline they draw with and the grid mesh whose vertices the CPU rewrites every frame.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "CameraModel/FisheyeModel.h"
#include "Gfx/DrawState.h"
#include "Gfx/Gfx.h"
#include "Gfx/GfxTypes.h"
#include "Gfx/PipelineSetup.h"
#include "Resource/Id.h"
#include "Util/ShaderPrograms.h"

namespace Oryol {
class Gfx;
}

namespace kelrender {

// 1 on lens 0's side of the seam plane z = 0 beyond half the blend angle, 0 on lens 1's side,
// a ramp across the band.
float SeamAlpha(const glm::vec3& direction, float seamBlendAngle);

// A half-turn about Y for cameras whose record says orientation kind 1, else the identity.
glm::mat4 CameraOrientationMatrix(const FisheyeModel& model);

// A half-turn about Y.
glm::mat4 HalfTurnY();

// Sphere direction of a point of the flat picture: phi from +Y, theta as the stitch programs use it.
glm::vec4 SphereDirection(float phi, float theta);

// No blending, depth and culling at their defaults, 4 samples.
Oryol::PipelineSetup StitchPipeline(const Oryol::VertexLayout& layout, const Oryol::Id& shader);

// A grid mesh of (columns + 1) x (rows + 1) vertices whose vertex data is replaced every frame.
Oryol::Id CreateStreamGridMesh(Oryol::Gfx* gfx, int columns, int rows, const Oryol::VertexLayout& layout,
                               const void* vertices, int vertexBytes);

// Replaces the vertices of mesh 0 with the CPU copy.
template <class Vertex>
void UploadVertices(Oryol::Gfx* gfx, const Oryol::DrawState& drawState, const std::vector<Vertex>& vertices) {
    if (drawState.Mesh[0].IsValid()) {
        gfx->UpdateVertices(drawState.Mesh[0], vertices.data(), int(vertices.size() * sizeof(Vertex)));
    }
}

// Draws mesh 0 with the uniform blocks (no vertex block when vs is null); nothing without a pipeline.
void DrawStitch(Oryol::Gfx* gfx, const Oryol::DrawState& drawState, const void* vs, const UniformBlockInfo& vsBlock,
                const void* fs, const UniformBlockInfo& fsBlock);

}  // namespace kelrender
