/*
 * Supplies the seam weight, directions, vertex layout, grid mesh and draw step for fisheye
 * stitching. A caller builds a pipeline and a mesh from one and the same vertex layout, puts both
 * into a draw state and hands that to DrawStitch with its uniform blocks. The functions keep no
 * state between calls; the meshes and pipelines they describe live in the graphics layer.
 */
#include "RenderObject/FisheyeStitchSupport.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "CameraModel/VelmoCamera.h"
#include "Gfx/Gfx.h"

namespace kelrender {

// The angle is measured from -Z in degrees and does not depend on the length of d. With a band of
// 10 degrees, 85 gives 1, 90 gives 0.5 and 95 gives 0.
float SeamAlpha(const glm::vec3& d, float seamBlendAngle) {
    const float angle = std::atan2(std::sqrt(d.x * d.x + d.y * d.y), -d.z) * 57.29578f;
    // A zero band is a hard seam, not a division by zero.
    if (seamBlendAngle <= 0.0f) return angle <= 90.0f ? 1.0f : 0.0f;
    return std::clamp((90.0f - angle + seamBlendAngle * 0.5f) / seamBlendAngle, 0.0f, 1.0f);
}

glm::mat4 HalfTurnY() { return glm::rotate(glm::mat4(1.0f), 3.14159274f, glm::vec3(0.0f, 1.0f, 0.0f)); }

// A lens code without a camera record counts as not turned and gets the identity.
glm::mat4 CameraOrientationMatrix(const FisheyeModel& model) {
    const VelmoCamera* camera = VelmoCamera::CameraByLensType(model.LensCode());
    if (camera != nullptr && camera->GetOrientationKind() == 1) return HalfTurnY();
    return glm::mat4(1.0f);
}

glm::vec4 SphereDirection(float phi, float theta) {
    return glm::vec4(std::cos(theta) * std::sin(phi), std::cos(phi), -std::sin(theta) * std::sin(phi), 1.0f);
}

// One lens makes 21 floats a vertex, two make 23. The second texture coordinate sits before the
// rotation columns, so the CPU vertex has to keep this order.
Oryol::VertexLayout DynamicSphereLayout(int lenses) {
    Oryol::VertexLayout l;
    l.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float3)
        .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2);
    if (lenses == 2) l.Add(Oryol::VertexAttr::TexCoord1, Oryol::VertexFormat::Float2);
    l.Add(Oryol::VertexAttr::Instance0, Oryol::VertexFormat::Float4)
        .Add(Oryol::VertexAttr::Instance1, Oryol::VertexFormat::Float4)
        .Add(Oryol::VertexAttr::Instance2, Oryol::VertexFormat::Float4)
        .Add(Oryol::VertexAttr::Instance3, Oryol::VertexFormat::Float4);
    return l;
}

Oryol::PipelineSetup StitchPipeline(const Oryol::VertexLayout& layout, const Oryol::Id& shader) {
    Oryol::PipelineSetup ps = Oryol::PipelineSetup::FromLayoutAndShader(layout, shader);
    ps.BlendState.DepthFormat = Oryol::PixelFormat::DEPTH;
    ps.RasterizerState.SampleCount = 4;
    return ps;
}

Oryol::Id CreateStreamGridMesh(Oryol::Gfx* gfx, int columns, int rows, const Oryol::VertexLayout& layout,
                               const void* vertices, int vertexBytes, std::vector<uint16_t>* cells) {
    std::vector<uint16_t> indices;
    indices.reserve(size_t(columns) * size_t(rows) * 6);
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < columns; ++k) {
            // With 2 columns, cell 0 has v = 0 and next = 3 and yields 0, 4, 3, 0, 1, 4: two
            // triangles sharing the diagonal from v to next + 1. Indices have 16 bits, so the grid
            // can have at most 65536 vertices.
            const int v = i * (columns + 1) + k;
            const int next = v + columns + 1;
            indices.insert(indices.end(), {uint16_t(v), uint16_t(next + 1), uint16_t(next), uint16_t(v),
                                           uint16_t(v + 1), uint16_t(next + 1)});
        }
    }
    if (cells != nullptr) *cells = indices;
    Oryol::MeshSetup setup = Oryol::MeshSetup::FromData(
        Oryol::Usage::Stream, cells != nullptr ? Oryol::Usage::Stream : Oryol::Usage::Immutable);
    setup.Layout = layout;
    setup.NumVertices = (columns + 1) * (rows + 1);
    setup.NumIndices = int(indices.size());
    setup.IndexType = Oryol::IndexType::Index16;
    setup.AddPrimitiveGroup(Oryol::PrimitiveGroup(0, setup.NumIndices));
    // One block holds both parts: the vertices first, then the indices from byte vertexBytes on,
    // matching the two offsets set below.
    std::vector<uint8_t> data(size_t(vertexBytes) + indices.size() * sizeof(uint16_t));
    std::copy_n(static_cast<const uint8_t*>(vertices), vertexBytes, data.begin());
    std::copy_n(reinterpret_cast<const uint8_t*>(indices.data()), indices.size() * sizeof(uint16_t),
                data.begin() + vertexBytes);
    setup.VertexDataOffset = 0;
    setup.IndexDataOffset = vertexBytes;
    return gfx->CreateMesh(setup, data.data(), int(data.size()));
}

void DrawStitch(Oryol::Gfx* gfx, const Oryol::DrawState& drawState, const void* vs, const UniformBlockInfo& vsBlock,
                const void* fs, const UniformBlockInfo& fsBlock, const Oryol::PrimitiveGroup* group) {
    if (!drawState.Pipeline.IsValid()) return;
    // The draw state goes first, because the uniform blocks apply to the pipeline it sets.
    gfx->ApplyDrawState(drawState);
    if (vs != nullptr) gfx->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, vsBlock.hash, vs, vsBlock.byteSize);
    gfx->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, fsBlock.hash, fs, fsBlock.byteSize);
    if (group != nullptr) {
        gfx->Draw(*group);
    } else {
        gfx->Draw(0);
    }
}

}  // namespace kelrender
