// The two-lens sphere with a rotation per vertex that follows the stabiliser row by row, so that
// each lens is turned at the moment its sensor read that picture row (rolling shutter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "RenderObject/FisheyeObject.h"
#include "RenderObject/StabilizerObjectFeature.h"

namespace kelrender {

class SequenceStabilizer;

class DynamicVertexDoubleFisheyeRenderObject : public DoubleFisheyeObject, public VertexStabilizerObjectFeature {
public:
    DynamicVertexDoubleFisheyeRenderObject(float radius, int slices, int stacks, std::shared_ptr<FisheyeModel> model,
                                           const std::string& name);

    // -1 without a program or for a model with fewer than two lenses.
    int Setup() override;
    int Render(Oryol::Camera* camera) override;
    // One picture of NV12 or YUV420P planes is drawn from the planes.
    bool TakesYuvPlanes(const TextureFrame& frame) override { return TakesPlanesOf(frame); }
    bool UpdateYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time) override;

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
    void UpdateDynamicVertices(SequenceStabilizer& stabilizer, double time) override;

protected:
    void OnFrameBound() override { FrameBound(); }

private:
    float radius_;
    int slices_;
    int stacks_;
    glm::mat4 orientation_{1.0f};
    glm::mat4 mvp_{1.0f};
    std::vector<Vertex> vertices_;
};
static_assert(sizeof(DynamicVertexDoubleFisheyeRenderObject::Vertex) == 92, "23 floats per vertex");

}  // namespace kelrender
