// The two lenses of a two-lens camera on the inside of a sphere around the camera; the fragment
// program blends the lenses across the seam.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "RenderObject/FisheyeObject.h"
#include "RenderObject/StabilizerObjectFeature.h"

namespace kelrender {

class DoubleFisheyeRenderObject : public DoubleFisheyeObject, public BaseStabilizerObjectFeature {
public:
    DoubleFisheyeRenderObject(float radius, int slices, int stacks, std::shared_ptr<FisheyeModel> model,
                              const std::string& name);

    // -1 without a program or for a model with fewer than two lenses.
    int Setup() override;
    int Render(Oryol::Camera* camera) override;
    // One picture of NV12 or YUV420P planes is drawn from the planes.
    bool TakesYuvPlanes(const TextureFrame& frame) override { return TakesPlanesOf(frame); }
    bool UpdateYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time) override;

    static const Oryol::VertexLayout& Layout();

    const glm::mat4& GetVSParams() const { return mvp_; }
    // The fragment block the layout uses.
    const glm::vec4& GetFSParams() const;

private:
    glm::mat4 mvp_{1.0f};
    glm::vec4 fsOneImage_{0.0f};
    glm::vec4 fsTwoImages_{0.0f};
    float radius_;
    int slices_;
    int stacks_;
    glm::mat4 orientation_{1.0f};
};

}  // namespace kelrender
