/*
 * Builds indexed triangle meshes for planes, spheres, fisheye-textured spheres and sphere caps
 * over one shared grid. BuildGrid fixes the vertex numbering and the triangles, while each public
 * function passes it a callback that works out position and texture coordinates for row i and
 * column j. Columns and rows count cells and serve as divisors, so both must be above zero.
 */
#include "Util/GeometryBuilder.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Gfx/MeshBuilder.h"
#include "Core/Assertion.h"

namespace kelrender {
namespace {

using Oryol::VertexAttr;

constexpr float kPi = 3.1415927f;

// The two triangles of one cell, given its lower-left vertex a and the vertex above it, b.
enum class CellPattern { kSphere, kPlane, kCap };

// Sets the builder up for a grid, lets writeVertex(vertex, i, j) fill every vertex in row order,
// then writes the indices cell by cell.
template <class WriteVertex>
Oryol::SetupAndData<Oryol::MeshSetup> BuildGrid(int columns, int rows, const Oryol::VertexLayout& layout,
                                                CellPattern pattern, WriteVertex&& writeVertex) {
    Oryol::MeshBuilder mb;
    // Cells need one more line of vertices than their count each way: 4 columns and 2 rows make 5
    // * 3 = 15 vertices and 4 * 2 * 6 = 48 indices.
    mb.NumVertices = (columns + 1) * (rows + 1);
    mb.NumIndices = columns * rows * 6;
    // Indices of 16 bits reach vertex 65535, so (columns + 1) * (rows + 1) must not exceed 65536.
    mb.IndexType = Oryol::IndexType::Index16;
    mb.Layout = layout;
    mb.PrimitiveGroups.Add(Oryol::PrimitiveGroup(0, mb.NumIndices));
    // Counts, index type and layout have to be set before Begin, and vertices and indices are
    // written between Begin and Build.
    mb.Begin();
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= columns; ++j) writeVertex(mb, j + (columns + 1) * i, i, j);
    }
    int n = 0;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const uint32_t a = uint32_t(j + (columns + 1) * i);
            // One full row further on. With 4 columns, the cell in row 1, column 1 has a = 6 and b
            // = 11.
            const uint32_t b = a + uint32_t(columns) + 1;
            uint32_t cell[6];
            // The patterns differ in diagonal and winding. kSphere cuts the cell from a + 1 to b,
            // the other two from a to b + 1. kCap winds opposite to kSphere and kPlane, so
            // swapping patterns changes which side face culling keeps.
            switch (pattern) {
                case CellPattern::kSphere: {
                    const uint32_t c[6] = {a, a + 1, b, a + 1, b + 1, b};
                    std::copy(c, c + 6, cell);
                    break;
                }
                case CellPattern::kPlane: {
                    const uint32_t c[6] = {a, b + 1, b, a, a + 1, b + 1};
                    std::copy(c, c + 6, cell);
                    break;
                }
                case CellPattern::kCap: {
                    const uint32_t c[6] = {a, b, b + 1, a, b + 1, a + 1};
                    std::copy(c, c + 6, cell);
                    break;
                }
            }
            for (uint32_t index : cell) mb.Index(n++, index);
        }
    }
    return mb.Build();
}

// The third component of 1 lets the translation held in the matrix take effect.
glm::vec2 Apply(const glm::mat3& m, float u, float v) { return glm::vec2(m * glm::vec3(u, v, 1.0f)); }

// Row 0 is the north pole (+Y); phi runs from +X towards -Z.
glm::vec3 FisheyeSphereDirection(float radius, int columns, int rows, int i, int j) {
    // The last column comes back to the angle of column 0 after a full turn, so the seam has its
    // own second set of vertices.
    const float theta = float(i) * kPi / float(rows);
    const float phi = float(j) * 2.0f * kPi / float(columns);
    return glm::vec3(radius * std::cos(phi) * std::sin(theta), radius * std::cos(theta),
                     -radius * std::sin(phi) * std::sin(theta));
}

}  // namespace

// The Y turn is written last and so acts first on a vector. Together the two quarter turns permute
// the axes: +X goes to +Y, +Y to +Z and +Z to +X.
glm::mat4 LensBaseMatrix() {
    glm::mat4 m = glm::rotate(glm::mat4(1.0f), kPi / 2.0f, glm::vec3(1.0f, 0.0f, 0.0f));
    return glm::rotate(m, kPi / 2.0f, glm::vec3(0.0f, 1.0f, 0.0f));
}

Oryol::SetupAndData<Oryol::MeshSetup> BuildPlane(int columns, int rows, const Oryol::VertexLayout& layout,
                                                 const glm::mat3& texMatrix) {
    const bool withTexcoord = layout.Contains(VertexAttr::TexCoord0);
    return BuildGrid(columns, rows, layout, CellPattern::kPlane, [&](Oryol::MeshBuilder& mb, int v, int i, int j) {
        const float u = float(j) / float(columns);
        const float t = float(i) / float(rows);
        // Maps 0..1 onto -1..1: with 4 columns, j = 1 gives u = 0.25 and x = -0.5. Row 0 is the
        // bottom edge, y = -1.
        mb.Vertex(v, VertexAttr::Position, 2.0f * u - 1.0f, 2.0f * t - 1.0f, 0.0f);
        if (withTexcoord) {
            const glm::vec2 tc = Apply(texMatrix, u, t);
            mb.Vertex(v, VertexAttr::TexCoord0, tc.x, tc.y);
        }
    });
}

Oryol::SetupAndData<Oryol::MeshSetup> BuildSphere(float radius, int columns, int rows,
                                                  const Oryol::VertexLayout& layout, int halfMode,
                                                  ImageLayout imageLayout, const glm::mat4& transform) {
    const bool half = halfMode == 1;
    // Only halfMode 1 gives the half sphere; other values give the whole one. The half runs from
    // -X through -Z to +X, the whole from +Z round to +Z again. Either way the middle of the
    // sweep, where the horizontal texture position is 0.5, faces -Z.
    const float phi0 = half ? kPi : kPi / 2.0f;
    const float step = half ? kPi / float(columns) : 2.0f * kPi / float(columns);
    const glm::mat3 region = BuildLayoutTexMatrix(imageLayout);
    const bool withTexcoord = layout.Contains(VertexAttr::TexCoord0);
    return BuildGrid(columns, rows, layout, CellPattern::kSphere, [&](Oryol::MeshBuilder& mb, int v, int i, int j) {
        const float theta = float(i) * kPi / float(rows);
        const float phi = phi0 + float(j) * step;
        // Phi runs from +X towards +Z here, the reverse of FisheyeSphereDirection, so the same
        // index pattern winds the opposite way as seen from outside.
        const glm::vec3 d(radius * std::cos(phi) * std::sin(theta), radius * std::cos(theta),
                          radius * std::sin(phi) * std::sin(theta));
        const glm::vec3 p = glm::vec3(transform * glm::vec4(d, 1.0f));
        mb.Vertex(v, VertexAttr::Position, p.x, p.y, p.z);
        if (withTexcoord) {
            const glm::vec2 tc = Apply(region, float(j) / float(columns), float(i) / float(rows));
            mb.Vertex(v, VertexAttr::TexCoord0, tc.x, tc.y);
        }
    });
}

Oryol::SetupAndData<Oryol::MeshSetup> BuildDoubleFisheyeSphere(float radius, int columns, int rows,
                                                               const Oryol::VertexLayout& layout,
                                                               const FisheyeModel& model, const glm::mat4& transform,
                                                               ImageLayout imageLayout) {
    // Each vertex carries its projection into both lenses, so the layout needs both coordinate
    // sets, and the model must hold two lenses.
    o_assert(layout.Contains(VertexAttr::TexCoord0));
    o_assert(layout.Contains(VertexAttr::TexCoord1));
    const FisheyeImageModel& lens0 = model.lenses.at(0);
    const FisheyeImageModel& lens1 = model.lenses.at(1);
    const glm::mat4 base = LensBaseMatrix();
    const glm::mat4 l0 = lens0.RotateMatrix() * base;
    // Products act from right to left: base, then a half turn about Z, then the lens's own
    // rotation. The half turn sets the lenses opposite each other: +X ends at +Y for lens 0 but at
    // -Y for lens 1, before their own rotations.
    const glm::mat4 l1 = lens1.RotateMatrix() * glm::rotate(glm::mat4(1.0f), kPi, glm::vec3(0.0f, 0.0f, 1.0f)) * base;
    const glm::mat3 m0 = BuildLensTexMatrix(imageLayout, 0, model.mirror);
    const glm::mat3 m1 = BuildLensTexMatrix(imageLayout, 1, false);
    return BuildGrid(columns, rows, layout, CellPattern::kSphere, [&](Oryol::MeshBuilder& mb, int v, int i, int j) {
        // With w = 0 a translation in the transform has no effect. The turned direction serves
        // both as position and as input to the projections.
        const glm::vec4 p = transform * glm::vec4(FisheyeSphereDirection(radius, columns, rows, i, j), 0.0f);
        mb.Vertex(v, VertexAttr::Position, p.x, p.y, p.z);
        float u = 0.0f;
        float t = 0.0f;
        lens0.Project(glm::vec3(l0 * p), u, t);
        // Project writes into u and t, so this result must be taken before lens 1 overwrites them.
        const glm::vec2 tc0 = Apply(m0, u, t);
        lens1.Project(glm::vec3(l1 * p), u, t);
        const glm::vec2 tc1 = Apply(m1, u, t);
        mb.Vertex(v, VertexAttr::TexCoord0, tc0.x, tc0.y);
        mb.Vertex(v, VertexAttr::TexCoord1, tc1.x, tc1.y);
    });
}

Oryol::SetupAndData<Oryol::MeshSetup> BuildSingleFisheyeSphere(float radius, int columns, int rows,
                                                               const Oryol::VertexLayout& layout,
                                                               const FisheyeImageModel& lens,
                                                               const glm::mat4& transform) {
    o_assert(layout.Contains(VertexAttr::TexCoord0));
    // The transform enters only the texture look-up here. Positions stay untransformed, unlike in
    // BuildDoubleFisheyeSphere, so the picture turns while the mesh stays put.
    const glm::mat4 r = lens.RotateMatrix() * LensBaseMatrix() * transform;
    return BuildGrid(columns, rows, layout, CellPattern::kSphere, [&](Oryol::MeshBuilder& mb, int v, int i, int j) {
        const glm::vec3 d = FisheyeSphereDirection(radius, columns, rows, i, j);
        mb.Vertex(v, VertexAttr::Position, d.x, d.y, d.z);
        float u = 0.0f;
        float t = 0.0f;
        lens.Project(glm::vec3(r * glm::vec4(d, 0.0f)), u, t);
        mb.Vertex(v, VertexAttr::TexCoord0, u, t);
    });
}

Oryol::SetupAndData<Oryol::MeshSetup> BuildSphereCap(float radius, float widthAngle, float heightAngle, int columns,
                                                     int rows, const Oryol::VertexLayout& layout,
                                                     const glm::mat4& transform) {
    const bool withTexcoord = layout.Contains(VertexAttr::TexCoord0);
    return BuildGrid(columns, rows, layout, CellPattern::kCap, [&](Oryol::MeshBuilder& mb, int v, int i, int j) {
        // Angles are in radians and centred on zero: a heightAngle of 1.0 over 4 rows gives -0.5,
        // -0.25, 0, 0.25 and 0.5.
        const float pitch = float(double(i) * heightAngle / rows - heightAngle / 2.0);
        const float turn = float(j) * widthAngle / float(columns) - widthAngle / 2.0f;
        const glm::quat qp = glm::angleAxis(-pitch, glm::vec3(1.0f, 0.0f, 0.0f));
        const glm::quat qh = glm::angleAxis(turn, glm::vec3(0.0f, 0.0f, 1.0f));
        // Halfway between the two turns, so each counts for about half. Where turn is 0, a pitch
        // of 0.5 moves the point by only 0.25, and the middle column spans half of heightAngle.
        // The cap is centred on -Y, with positive turn towards +X and positive pitch towards +Z.
        const glm::quat q = glm::slerp(qh, qp, 0.5f);
        const glm::vec3 point = radius * (q * glm::vec3(0.0f, -1.0f, 0.0f));
        // Here w is 1, so the transform can move the cap as well as turn it.
        const glm::vec3 p = glm::vec3(transform * glm::vec4(point, 1.0f));
        mb.Vertex(v, VertexAttr::Position, p.x, p.y, p.z);
        if (withTexcoord) mb.Vertex(v, VertexAttr::TexCoord0, float(j) / float(columns), float(i) / float(rows));
    });
}

}  // namespace kelrender
