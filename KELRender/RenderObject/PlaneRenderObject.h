// One RGB picture on a flat quad over the whole view, turned by the frame's rotation and mirrored
// vertically when the frame's rows are stored top row first.
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "Base/ImageLayout.h"
#include "RenderObject/TextureRenderObject.h"

namespace kelrender {

class PlaneRenderObject : public TextureRenderObject {
public:
    // width and height are kept as given; drawing does not depend on them.
    PlaneRenderObject(float width, float height, uint8_t imageLayout, const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;
    bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) override;

    static const Oryol::VertexLayout& Layout();

    // The vertex uniform block of the last draw: MVP with the frame's turn, then the texture matrix.
    struct VSParams {
        glm::mat4 mvp{1.0f};
        glm::mat4 texMatrix{1.0f};
    };
    const VSParams& GetVSParams() const { return vsParams_; }

private:
    VSParams vsParams_;
    uint8_t flip_ = 0;
    float rotation_ = 0.0f;
    float width_;
    float height_;
    ImageLayout imageLayout_;
};

}  // namespace kelrender
