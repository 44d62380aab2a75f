// The two lenses of a two-lens camera stitched into one equirectangular picture on the GPU: a fixed
// grid whose vertex program finds each point's sphere direction, turns it by the stabiliser and
// projects it into both lenses. Only the cells in the seam band pay for the blend.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "RenderObject/FisheyeObject.h"
#include "RenderObject/StabilizerObjectFeature.h"

namespace kelrender {

class DoubleFishEyeStitchObject : public DoubleFisheyeObject, public BaseStabilizerObjectFeature {
public:
    DoubleFishEyeStitchObject(int columns, int rows, std::shared_ptr<FisheyeModel> model, const std::string& name);

    // -1 without a program or for a model with fewer than two lenses.
    int Setup() override;
    int Render(Oryol::Camera* camera) override;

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
    // False: every cell goes through the stitch program, the picture the one-lens cells must equal.
    void SetOneLensCells(bool enabled) { cells_.SetEnabled(enabled); }
    // Cells of the last draw: wholly lens 0, wholly lens 1, in the seam band.
    const int* GetCellCounts() const { return cells_.GetCounts(); }

private:
    VSParams vsParams_;
    glm::vec4 fsParams_{0.0f};
    int columns_;
    int rows_;
    SeamSideCells cells_;
    // The stabiliser turn the cells were sorted for.
    glm::mat4 sortedFor_{1.0f};
};

}  // namespace kelrender
