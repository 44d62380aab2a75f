// One lens dewarped into a flat equirectangular picture (360 degrees, or the 180-degree half),
// black beyond the lens's field of view.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "RenderObject/FisheyeObject.h"
#include "RenderObject/StabilizerObjectFeature.h"

namespace kelrender {

class SingleFisheyeStitchObject : public SingleFisheyeObject, public BaseStabilizerObjectFeature {
public:
    // span: longitude range in radians (pi or 2 pi); lensInput: the turn from the view to the
    // camera's axes, identity for lens 0 and a half-turn about Y for lens 1, which looks backwards.
    SingleFisheyeStitchObject(float span, int columns, int rows, const FisheyeImageModel& lens,
                              const glm::mat4& lensInput, const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;

    static const Oryol::VertexLayout& Layout();

    // Lens matrix, lens parameters, stabiliser, an unused identity, MVP.
    struct VSParams {
        glm::mat4 lens{1.0f};
        glm::mat4 lensParams{1.0f};
        glm::mat4 stabilizer{1.0f};
        glm::mat4 unused{1.0f};
        glm::mat4 mvp{1.0f};
    };
    const VSParams& GetVSParams() const { return vsParams_; }
    const glm::vec4& GetFSParams() const { return fsParams_; }

private:
    float span_;
    int columns_;
    int rows_;
    VSParams vsParams_;
    glm::vec4 fsParams_{0.0f};
};

}  // namespace kelrender
