// One lens on the inside of a sphere around the camera, black beyond the lens's field of view.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "CameraModel/FisheyeModel.h"
#include "RenderObject/StabilizerObjectFeature.h"
#include "RenderObject/TextureRenderObject.h"

namespace kelrender {

class SingleFisheyeRenderObject : public TextureRenderObject, public BaseStabilizerObjectFeature {
public:
    // lensInput: the turn from the view to the camera's axes (a half-turn about Y for lens 1). The
    // lens-frame turn already centres the view on the lens's own axis; the stabiliser's rotation,
    // taken in the camera's axes, is carried into the view through the lens input.
    SingleFisheyeRenderObject(float radius, int slices, int stacks, const FisheyeImageModel& lens,
                              const glm::mat4& lensInput, const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;
    bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) override;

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
    double frameTime_ = 0.0;
    glm::mat4 lensInput_;
    float radius_;
    int slices_;
    int stacks_;
    FisheyeImageModel lens_;
    glm::mat4 inputInverse_;
};

}  // namespace kelrender
