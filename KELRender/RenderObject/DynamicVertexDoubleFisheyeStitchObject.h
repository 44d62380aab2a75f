// The double-fisheye stitch done on the CPU once per new frame, with each lens sampled at the
// stabiliser rotation of the moment its sensor read that picture row (rolling shutter). Only the
// cells in the seam band pay for the blend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "RenderObject/FisheyeObject.h"
#include "RenderObject/StabilizerObjectFeature.h"
#include "RenderObject/StickerRenderObject.h"

namespace kelrender {

class SequenceStabilizer;

class DynamicVertexDoubleFisheyeStitchObject : public DoubleFisheyeObject, public BaseStabilizerObjectFeature {
public:
    DynamicVertexDoubleFisheyeStitchObject(int columns, int rows, std::shared_ptr<FisheyeModel> model,
                                           const std::string& name);

    int Setup() override;
    int Render(Oryol::Camera* camera) override;

    static const Oryol::VertexLayout& Layout();

    struct Vertex {
        glm::vec4 position;
        glm::vec2 texcoord0;  // lens 0
        glm::vec2 texcoord1;  // lens 1
        glm::vec4 direction;
        float alpha;
    };
    const std::vector<Vertex>& GetVertices() const { return vertices_; }
    const glm::vec4& GetFSParams() const { return fsParams_; }
    // Turns the base directions by the stabiliser at the frame's middle time and samples each lens
    // row at the rotation of its read-out time.
    void UpdateDynamicVertices(SequenceStabilizer& stabilizer, double time);
    // Brings the vertices up to the bound frame as Render does, for a stitch drawn without GL.
    void UpdateForFrame();
    int GetColumns() const { return columns_; }
    int GetRows() const { return rows_; }
    // False: every cell goes through the stitch program, the picture the one-lens cells must equal.
    void SetOneLensCells(bool enabled) { cells_.SetEnabled(enabled); }
    // Cells of the last draw: wholly lens 0, wholly lens 1, in the seam band.
    const int* GetCellCounts() const { return cells_.GetCounts(); }

private:
    void BuildVertices();

    int columns_;
    int rows_;
    glm::vec4 fsParams_{0.0f};
    std::vector<Vertex> vertices_;
    glm::mat4 lens0_{1.0f};
    glm::mat4 lens1_{1.0f};
    glm::mat4 orientation_{1.0f};
    std::vector<glm::vec4> baseDirections_;
    SeamSideCells cells_;
};
static_assert(sizeof(DynamicVertexDoubleFisheyeStitchObject::Vertex) == 52, "13 floats per vertex");

// What a stitch drawn without GL needs of the object at one frame.
struct CpuStitchGrid {
    int columns = 0;
    int rows = 0;
    // (columns + 1) x (rows + 1), row by row from the bottom of the picture.
    std::vector<DynamicVertexDoubleFisheyeStitchObject::Vertex> vertices;
    // Lens 0 mirrored, the seam's taper, the blend angle in degrees.
    glm::vec4 fsParams{0.0f};
    // The flat stickers (the logo among them) drawn over the stitch, in their drawing order.
    std::vector<FlatStickerPass> stickers;
};

}  // namespace kelrender
