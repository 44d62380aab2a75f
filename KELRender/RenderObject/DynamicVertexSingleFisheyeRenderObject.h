// The one-lens sphere with a rotation per vertex that follows the stabiliser row by row (rolling
// shutter); black beyond the lens's field of view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "RenderObject/FisheyeObject.h"
#include "RenderObject/StabilizerObjectFeature.h"

namespace kelrender {

class SequenceStabilizer;

class DynamicVertexSingleFisheyeRenderObject : public SingleFisheyeObject, public VertexStabilizerObjectFeature {
public:
    // lensInput as for the static one-lens sphere.
    DynamicVertexSingleFisheyeRenderObject(float radius, int slices, int stacks, const FisheyeImageModel& lens,
                                           const glm::mat4& lensInput, const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;

    static const Oryol::VertexLayout& Layout();

    struct Vertex {
        glm::vec3 position;
        glm::vec2 texcoord0;
        glm::mat4 rotation;  // zero until the first update
    };
    const std::vector<Vertex>& GetVertices() const { return vertices_; }
    const glm::vec4& GetFSParams() const { return fsParams_; }
    // Each vertex turned at its row's read-out time, carried into the view by the lens input.
    void UpdateDynamicVertices(SequenceStabilizer& stabilizer, double time) override;

protected:
    void OnFrameBound() override { FrameBound(); }

private:
    float radius_;
    int slices_;
    int stacks_;
    glm::mat4 mvp_{1.0f};
    glm::vec4 fsParams_{0.0f};
    std::vector<Vertex> vertices_;
};
static_assert(sizeof(DynamicVertexSingleFisheyeRenderObject::Vertex) == 84, "21 floats per vertex");

}  // namespace kelrender
