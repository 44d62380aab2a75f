// The two-lens sphere with a rotation per vertex that follows the stabiliser row by row, so that
// each lens is turned at the moment its sensor read that picture row (rolling shutter).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Assets/Gfx/SetupAndData.h"
#include "Base/ImageLayout.h"
#include "Gfx/MeshSetup.h"
#include "CameraModel/FisheyeModel.h"
#include "Gfx/Gfx.h"
#include "RenderObject/StabilizerObjectFeature.h"
#include "RenderObject/TextureRenderObject.h"

namespace kelrender {

class SequenceStabilizer;

class DynamicVertexDoubleFisheyeRenderObject : public TextureRenderObject, public VertexStabilizerObjectFeature {
public:
    DynamicVertexDoubleFisheyeRenderObject(float radius, int slices, int stacks, std::shared_ptr<FisheyeModel> model,
                                           const std::string& name);

    void SetImageLayout(uint8_t layout) { imageLayout_ = layout; }
    uint8_t GetImageLayout() const { return imageLayout_; }

    // -1 without a program or for a model with fewer than two lenses.
    int Setup() override;
    int Render(Oryol::Camera* camera) override;
    int GetTextureCount() override;
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;
    bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) override;

    static const Oryol::VertexLayout& Layout();

    struct Vertex {
        glm::vec3 position;
        glm::vec2 texcoord0;  // lens 0
        glm::vec2 texcoord1;  // lens 1
        glm::mat4 rotation;   // zero until the first update
    };
    const std::vector<Vertex>& GetVertices() const { return vertices_; }
    const glm::mat4& GetMvp() const { return mvp_; }
    // The fragment block the layout uses; the blend taper is always on.
    glm::vec4 GetFSParams() const;
    // Each vertex turned at its lens row's read-out time; the seam band |z| <= 0.05 moves from
    // lens 0's rotation to lens 1's.
    void UpdateDynamicVertices(SequenceStabilizer& stabilizer, double time);

private:
    float radius_;
    int slices_;
    int stacks_;
    std::shared_ptr<FisheyeModel> model_;
    uint8_t imageLayout_ = uint8_t(ImageLayout::HORIZONTAL_MERGED);
    glm::mat4 orientation_{1.0f};
    glm::mat4 mvp_{1.0f};
    std::vector<Vertex> vertices_;
    double frameTime_ = 0.0;
};
static_assert(sizeof(DynamicVertexDoubleFisheyeRenderObject::Vertex) == 92, "23 floats per vertex");

// Creates a builder's sphere with stream vertices whose rotations start at zero, and keeps the
// CPU copy that the per-draw updates rewrite.
template <class Vertex>
Oryol::Id CreateDynamicSphereMesh(Oryol::Gfx* gfx, Oryol::SetupAndData<Oryol::MeshSetup> mesh,
                                  std::vector<Vertex>& vertices) {
    uint8_t* data = static_cast<uint8_t*>(mesh.Data.Data()) + mesh.Setup.VertexDataOffset;
    vertices.resize(size_t(mesh.Setup.NumVertices));
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(Vertex));
    for (Vertex& v : vertices) v.rotation = glm::mat4(0.0f);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    mesh.Setup.VertexUsage = Oryol::Usage::Stream;
    return gfx->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());
}

}  // namespace kelrender
