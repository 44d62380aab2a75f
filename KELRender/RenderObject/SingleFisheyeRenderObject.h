// One lens on the inside of a sphere around the camera, black beyond the lens's field of view.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "RenderObject/FisheyeObject.h"
#include "RenderObject/StabilizerObjectFeature.h"

namespace kelrender {

class SingleFisheyeRenderObject : public SingleFisheyeObject, public BaseStabilizerObjectFeature {
public:
    // lensInput: the turn from the view to the camera's axes (a half-turn about Y for lens 1).
    SingleFisheyeRenderObject(float radius, int slices, int stacks, const FisheyeImageModel& lens,
                              const glm::mat4& lensInput, const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;

    static const Oryol::VertexLayout& Layout();

    // MVP and texture matrix.
    struct VSParams {
        glm::mat4 mvp{1.0f};
        glm::mat4 texMatrix{1.0f};
    };
    const VSParams& GetVSParams() const { return vsParams_; }
    const glm::vec4& GetFSParams() const { return fsParams_; }

private:
    VSParams vsParams_;
    glm::vec4 fsParams_{0.0f};
    float radius_;
    int slices_;
    int stacks_;
};

}  // namespace kelrender
