// One lens dewarped into a flat equirectangular picture (360 degrees, or the 180-degree half),
// black beyond the lens's field of view.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "CameraModel/FisheyeModel.h"
#include "RenderObject/StabilizerObjectFeature.h"
#include "RenderObject/TextureRenderObject.h"

namespace kelrender {

class SingleFisheyeStitchObject : public TextureRenderObject, public BaseStabilizerObjectFeature {
public:
    // span: longitude range in radians (pi or 2 pi); lensInput: the turn from the view to the
    // camera's axes, identity for lens 0 and a half-turn about Y for lens 1, which looks backwards.
    // The lens-frame turn already centres the view on the lens's own axis; the stabiliser's
    // rotation, taken in the camera's axes, is carried into the view by the lens input.
    SingleFisheyeStitchObject(float span, int columns, int rows, const FisheyeImageModel& lens,
                              const glm::mat4& lensInput, const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;
    bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) override;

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
    FisheyeImageModel lens_;
    glm::mat4 lensInput_;
    glm::mat4 inputInverse_;
    double frameTime_ = 0.0;
    VSParams vsParams_;
    glm::vec4 fsParams_{0.0f};
};

// RotateMatrix(lens) x S: the view's -Z onto the lens's axis.
glm::mat4 SingleLensMatrix(const FisheyeImageModel& lens);
// Half the field of view in radians.
float HalfFieldOfView(const FisheyeImageModel& lens);

}  // namespace kelrender
