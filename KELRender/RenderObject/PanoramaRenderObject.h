// An equirectangular picture on the inside of a sphere around the camera.
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "Gfx/PipelineSetup.h"
#include "RenderObject/TextureRenderObject.h"

namespace kelrender {

class PanoramaRenderObject : public TextureRenderObject {
public:
    // sphereMode 1: the picture covers only the 180 degrees facing -Z.
    PanoramaRenderObject(float radius, int slices, int stacks, int sphereMode, uint8_t imageLayout,
                         const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;
    bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) override;

    static const Oryol::VertexLayout& Layout();

private:
    float radius_;
    int slices_;
    int stacks_;
    int sphereMode_;
    uint8_t imageLayout_;
};

// Depth tested and written with LessEqual, 4 samples, the given faces culled.
Oryol::PipelineSetup SpherePipeline(const Oryol::VertexLayout& layout, const Oryol::Id& shader, Oryol::Face::Code cull);

}  // namespace kelrender
