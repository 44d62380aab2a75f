// One lens dewarped on the CPU once per new frame, each picture row sampled at the stabiliser
// rotation of its read-out time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "RenderObject/FisheyeObject.h"
#include "RenderObject/StabilizerObjectFeature.h"

namespace kelrender {

class SequenceStabilizer;

class DynamicVertexSingleFisheyeStitchObject : public SingleFisheyeObject, public BaseStabilizerObjectFeature {
public:
    // span is the horizontal angle in radians covered by the columns.
    DynamicVertexSingleFisheyeStitchObject(float span, int columns, int rows, const FisheyeImageModel& lens,
                                           const glm::mat4& lensInput, const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;

    static const Oryol::VertexLayout& Layout();

    // Member order and size have to match Layout, as the array is uploaded as it lies in memory.
    struct Vertex {
        glm::vec4 position;
        glm::vec2 texcoord0;
        glm::vec4 direction;
    };
    const std::vector<Vertex>& GetVertices() const { return vertices_; }
    // Works on the vertices Setup made; before that the array is empty and there is nothing to
    // turn.
    void UpdateDynamicVertices(SequenceStabilizer& stabilizer, double time);

private:
    void BuildVertices();

    float span_;
    int columns_;
    int rows_;
    glm::vec4 fsParams_{0.0f};
    std::vector<Vertex> vertices_;
    // From the view to the lens's own axes; identity until BuildVertices sets it.
    glm::mat4 lensMatrix_{1.0f};
    // Unturned directions, one for each entry of vertices_ at the same index.
    std::vector<glm::vec4> baseDirections_;
};
static_assert(sizeof(DynamicVertexSingleFisheyeStitchObject::Vertex) == 40, "10 floats per vertex");

}  // namespace kelrender
