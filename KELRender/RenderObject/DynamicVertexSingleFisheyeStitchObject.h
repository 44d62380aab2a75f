// One lens dewarped on the CPU once per new frame, each picture row sampled at the stabiliser
// rotation of its read-out time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "CameraModel/FisheyeModel.h"
#include "RenderObject/StabilizerObjectFeature.h"
#include "RenderObject/TextureRenderObject.h"

namespace kelrender {

class SequenceStabilizer;

class DynamicVertexSingleFisheyeStitchObject : public TextureRenderObject, public BaseStabilizerObjectFeature {
public:
    DynamicVertexSingleFisheyeStitchObject(float span, int columns, int rows, const FisheyeImageModel& lens,
                                           const glm::mat4& lensInput, const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;
    bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) override;

    static const Oryol::VertexLayout& Layout();

    struct Vertex {
        glm::vec4 position;
        glm::vec2 texcoord0;
        glm::vec4 direction;
    };
    const std::vector<Vertex>& GetVertices() const { return vertices_; }
    void UpdateDynamicVertices(SequenceStabilizer& stabilizer, double time);

private:
    void BuildVertices();

    float span_;
    int columns_;
    int rows_;
    FisheyeImageModel lens_;
    glm::vec4 fsParams_{0.0f};
    std::vector<Vertex> vertices_;
    glm::mat4 lensMatrix_{1.0f};
    glm::mat4 lensInput_;
    glm::mat4 inputInverse_;
    std::vector<glm::vec4> baseDirections_;
    double frameTime_ = 0.0;
    bool newFrame_ = false;
};
static_assert(sizeof(DynamicVertexSingleFisheyeStitchObject::Vertex) == 40, "10 floats per vertex");

}  // namespace kelrender
