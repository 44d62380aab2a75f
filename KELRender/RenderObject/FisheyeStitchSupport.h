// Pieces the fisheye spheres and stitch objects share: the seam weight, the camera's orientation
// turn, the stitch pipeline, the meshes whose vertices the CPU rewrites every frame, the row-time
// lens sampling of the dynamic-vertex forms and the draw with their uniform blocks.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <glm/glm.hpp>

#include "Assets/Gfx/SetupAndData.h"
#include "CameraModel/FisheyeModel.h"
#include "Gfx/DrawState.h"
#include "Gfx/Gfx.h"
#include "Gfx/GfxTypes.h"
#include "Gfx/MeshSetup.h"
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

// The vertex layout of the dynamic-vertex spheres of `lenses` (1 or 2) lenses: the position (three
// floats; the programs read the missing fourth as 1), one texture coordinate per lens and the
// vertex's own rotation as four columns.
Oryol::VertexLayout DynamicSphereLayout(int lenses);

// No blending, depth and culling at their defaults, 4 samples.
Oryol::PipelineSetup StitchPipeline(const Oryol::VertexLayout& layout, const Oryol::Id& shader);

// A grid mesh of (columns + 1) x (rows + 1) vertices whose vertex data is replaced every frame.
// With cells, its indices can be replaced too, and cells gets them, six a cell.
Oryol::Id CreateStreamGridMesh(Oryol::Gfx* gfx, int columns, int rows, const Oryol::VertexLayout& layout,
                               const void* vertices, int vertexBytes, std::vector<uint16_t>* cells = nullptr);

// Calls point(position, phi, column fraction) for every point of a (columns + 1) x (rows + 1)
// grid, row by row from the bottom: the position in clip space and phi from +Y.
template <class Point>
void ForEachGridPoint(int columns, int rows, Point point) {
    for (int i = 0; i <= rows; ++i) {
        for (int k = 0; k <= columns; ++k) {
            point(glm::vec4(2.0f * k / columns - 1.0f, 2.0f * i / rows - 1.0f, 0.0f, 1.0f),
                  (1.0f - float(i) / rows) * 3.14159265f, float(k) / columns);
        }
    }
}

// The lens position of the base direction b sampled at the stabiliser rotation of the moment the
// sensor read the row where the turned direction p falls (rolling shutter). project(d, u, v) is
// the lens's projection, lens the matrix onto its axis, rotationAt(time) the rotation to undo.
template <class Project, class RotationAt>
void SampleAtRowTime(const glm::mat4& lens, const glm::vec4& p, const glm::vec4& b, double start, double sweep,
                     Project project, RotationAt rotationAt, glm::vec2& texcoord) {
    float u = 0.0f, y = 0.0f;
    project(glm::vec3(lens * p), u, y);
    const glm::mat4 r = glm::inverse(rotationAt(start + y * sweep));
    project(glm::vec3(lens * r * b), texcoord.x, texcoord.y);
}

// Replaces the vertices of mesh 0 with the CPU copy.
template <class Vertex>
void UploadVertices(Oryol::Gfx* gfx, const Oryol::DrawState& drawState, const std::vector<Vertex>& vertices) {
    if (drawState.Mesh[0].IsValid()) {
        gfx->UpdateVertices(drawState.Mesh[0], vertices.data(), int(vertices.size() * sizeof(Vertex)));
    }
}

// Creates a builder's sphere with stream vertices whose rotations start at zero, and keeps the
// CPU copy that the per-draw updates rewrite. read makes one vertex of the builder's floats.
template <class Vertex, class Read>
Oryol::Id CreateDynamicSphereMesh(Oryol::Gfx* gfx, Oryol::SetupAndData<Oryol::MeshSetup> mesh,
                                  std::vector<Vertex>& vertices, Read read) {
    static_assert(sizeof(Vertex) % sizeof(float) == 0, "vertices of floats only");
    constexpr size_t kFloats = sizeof(Vertex) / sizeof(float);
    uint8_t* data = static_cast<uint8_t*>(mesh.Data.Data()) + mesh.Setup.VertexDataOffset;
    const float* floats = reinterpret_cast<const float*>(data);
    vertices.clear();
    vertices.reserve(size_t(mesh.Setup.NumVertices));
    for (size_t i = 0; i < size_t(mesh.Setup.NumVertices); ++i) {
        vertices.push_back(read(floats + i * kFloats));
        vertices.back().rotation = glm::mat4(0.0f);
    }
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    mesh.Setup.VertexUsage = Oryol::Usage::Stream;
    return gfx->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());
}

// Draws mesh 0 with the uniform blocks (no vertex block when vs is null); nothing without a pipeline.
// With a group, only the group's indices.
void DrawStitch(Oryol::Gfx* gfx, const Oryol::DrawState& drawState, const void* vs, const UniformBlockInfo& vsBlock,
                const void* fs, const UniformBlockInfo& fsBlock, const Oryol::PrimitiveGroup* group = nullptr);

}  // namespace kelrender
