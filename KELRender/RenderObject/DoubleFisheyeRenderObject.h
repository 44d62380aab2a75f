// The two lenses of a two-lens camera on the inside of a sphere around the camera; the fragment
// program blends the lenses across the seam.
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

class DoubleFisheyeRenderObject : public TextureRenderObject, public BaseStabilizerObjectFeature {
public:
    DoubleFisheyeRenderObject(float radius, int slices, int stacks, std::shared_ptr<FisheyeModel> model,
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

    const glm::mat4& GetVSParams() const { return mvp_; }
    // The fragment block the layout uses.
    const glm::vec4& GetFSParams() const;

private:
    glm::mat4 mvp_{1.0f};
    glm::vec4 fsOneImage_{0.0f};
    glm::vec4 fsTwoImages_{0.0f};
    double frameTime_ = 0.0;
    float radius_;
    int slices_;
    int stacks_;
    std::shared_ptr<FisheyeModel> model_;
    uint8_t imageLayout_ = uint8_t(ImageLayout::HORIZONTAL_MERGED);
    glm::mat4 orientation_{1.0f};
};

}  // namespace kelrender
