// The two lenses of a two-lens camera stitched into one equirectangular picture on the GPU: a fixed
// grid whose vertex program finds each point's sphere direction, turns it by the stabiliser and
// projects it into both lenses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "Base/ImageLayout.h"
#include "CameraModel/FisheyeModel.h"
#include "RenderObject/StabilizerObjectFeature.h"
#include "RenderObject/TextureRenderObject.h"

namespace kelrender {

class DoubleFishEyeStitchObject : public TextureRenderObject, public BaseStabilizerObjectFeature {
public:
    DoubleFishEyeStitchObject(int columns, int rows, std::shared_ptr<FisheyeModel> model, const std::string& name);

    void SetImageLayout(uint8_t layout) { imageLayout_ = layout; }
    uint8_t GetImageLayout() const { return imageLayout_; }

    // -1 without a program or for a model with fewer than two lenses.
    int Setup() override;
    int Render(Oryol::Camera* camera) override;
    int GetTextureCount() override;
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;
    bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) override;

    static const Oryol::VertexLayout& Layout();

    // The program's uniform blocks: lens 0, lens 1, lens parameters, stabiliser, orientation, MVP.
    struct VSParams {
        glm::mat4 lens0{1.0f};
        glm::mat4 lens1{1.0f};
        glm::mat4 lensParams{1.0f};
        glm::mat4 stabilizer{1.0f};
        glm::mat4 orientation{1.0f};
        glm::mat4 mvp{1.0f};
    };
    const VSParams& GetVSParams() const { return vsParams_; }
    const glm::vec4& GetFSParams() const { return fsParams_; }

private:
    double frameTime_ = 0.0;
    VSParams vsParams_;
    glm::vec4 fsParams_{0.0f};
    int columns_;
    int rows_;
    std::shared_ptr<FisheyeModel> model_;
    uint8_t imageLayout_ = uint8_t(ImageLayout::HORIZONTAL_MERGED);
};

// Lens 0 = RotateMatrix(lens 0) x S, lens 1 = RotateMatrix(lens 1) x R_z(pi) x S. The model must
// have two lenses.
void DoubleLensMatrices(const FisheyeModel& model, glm::mat4& lens0, glm::mat4& lens1);

// Binds frames for the layout: two pictures for RESPECTIVE_2_IMAGES, else one. False for a vector
// of another size.
bool BindLensFrames(Oryol::DrawState& drawState, uint8_t layout,
                    const std::vector<std::shared_ptr<RgbTextureFrame>>& frames);

}  // namespace kelrender
