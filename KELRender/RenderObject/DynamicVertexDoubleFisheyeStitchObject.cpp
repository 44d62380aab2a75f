/*
 * Builds the flat panorama grid for two lenses on the CPU and re-aims it for a new stabilised
 * frame. Setup stores an unturned direction per grid point with its seam weight and a sample point
 * in each lens; updates start from those directions, rewrite the other values and upload them.
 * Render updates first, then regroups the cells by seam weight if needed, then draws. Setup picks
 * its programs by image layout, so the layout has to be set before it.
 */
#include "RenderObject/DynamicVertexDoubleFisheyeStitchObject.h"

#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

DynamicVertexDoubleFisheyeStitchObject::DynamicVertexDoubleFisheyeStitchObject(int columns, int rows,
                                                                               std::shared_ptr<FisheyeModel> model,
                                                                               const std::string& name)
    : DoubleFisheyeObject(std::move(model), name), columns_(columns), rows_(rows) {
    // A null model leaves the orientation at identity. Setup then returns -1 before BuildVertices
    // can dereference the model.
    if (model_) orientation_ = CameraOrientationMatrix(*model_);
}

const Oryol::VertexLayout& DynamicVertexDoubleFisheyeStitchObject::Layout() {
    static const Oryol::VertexLayout layout = [] {
        Oryol::VertexLayout l;
        // The attributes follow the member order of Vertex because the array is uploaded as raw
        // bytes: Instance0 carries direction and Instance1 alpha, 4 + 2 + 2 + 4 + 1 = 13 floats.
        l.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2)
            .Add(Oryol::VertexAttr::TexCoord1, Oryol::VertexFormat::Float2)
            .Add(Oryol::VertexAttr::Instance0, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::Instance1, Oryol::VertexFormat::Float);
        return l;
    }();
    return layout;
}

void DynamicVertexDoubleFisheyeStitchObject::BuildVertices() {
    DoubleLensMatrices(*model_, lens0_, lens1_);
    const float blend = float(model_->seamBlendAngle);
    vertices_.clear();
    baseDirections_.clear();
    ForEachGridPoint(columns_, rows_, [&](const glm::vec4& position, float phi, float column) {
        Vertex v;
        v.position = position;
        // One full turn across the columns: column 0 gives 4.712, 0.5 gives 1.571 and 1 gives
        // -1.571, so the first and last columns share a direction.
        const float theta = 4.712389f - column * 6.28318531f;
        const glm::vec4 d = orientation_ * SphereDirection(phi, theta);
        baseDirections_.push_back(d);
        v.direction = d;
        v.alpha = SeamAlpha(glm::vec3(d), blend);
        model_->ProjectLens0(glm::vec3(lens0_ * d), v.texcoord0.x, v.texcoord0.y);
        model_->ProjectLens1(glm::vec3(lens1_ * d), v.texcoord1.x, v.texcoord1.y);
        vertices_.push_back(v);
    });
}

int DynamicVertexDoubleFisheyeStitchObject::Setup() {
    if (!HasTwoLenses()) return -1;
    BuildVertices();
    std::vector<uint16_t> cells;
    drawState_.Mesh[0] = CreateStreamGridMesh(gfx(), columns_, rows_, Layout(), vertices_.data(),
                                              int(vertices_.size() * sizeof(Vertex)), &cells);
    cells_.SetCells(std::move(cells));
    // A lens program that cannot be made does not fail Setup; the return value rests on the stitch
    // pipeline alone.
    CreateLensPipelines(Layout(), true, cells_);
    fsParams_ = StitchFSParams(1.0f);
    const bool created = CreateStitchPipeline(Layout(), TwoImages() ? DynamicVertexDoubleFisheye2TexturesStitchProgram()
                                                                    : DynamicVertexDoubleFisheyeStitchProgram());
    return created ? 0 : -1;
}

void DynamicVertexDoubleFisheyeStitchObject::UpdateDynamicVertices(SequenceStabilizer& q, double time) {
    const double sweep = q.GetSweepTime();
    const double c = q.MapTime(time);
    // The mapped time is the middle of the read-out: with c = 10 and a sweep of 0.02, start is
    // 9.99.
    const double start = c - sweep * 0.5;
    const glm::mat4 r = glm::inverse(q.GetRotationMatrix(c));
    const float blend = float(model_->seamBlendAngle);
    const auto rotationAt = [&q](double t) { return q.GetRotationMatrix(t); };
    const auto lens0 = [this](const glm::vec3& d, float& u, float& v) { model_->ProjectLens0(d, u, v); };
    const auto lens1 = [this](const glm::vec3& d, float& u, float& v) { model_->ProjectLens1(d, u, v); };
    for (size_t n = 0; n < vertices_.size(); ++n) {
        Vertex& v = vertices_[n];
        // Turning the stored base direction, not the last result, keeps rotations from adding up
        // over frames. Both arrays share an index because BuildVertices pushes to them together.
        const glm::vec4& b = baseDirections_[n];
        const glm::vec4 p = r * b;
        v.direction = p;
        v.alpha = SeamAlpha(glm::vec3(p), blend);
        SampleAtRowTime(lens0_, p, b, start, sweep, lens0, rotationAt, v.texcoord0);
        SampleAtRowTime(lens1_, p, b, start, sweep, lens1, rotationAt, v.texcoord1);
    }
    UploadVertices(gfx(), drawState_, vertices_);
    // The seam weights have just changed, so the cells need sorting again before the next draw.
    cells_.Invalidate();
}

void DynamicVertexDoubleFisheyeStitchObject::UpdateForFrame() {
    SequenceStabilizer* q = ActiveSequence();
    // The flag is taken before the stabiliser is tested, so a frame that arrives without one is
    // used up and the vertices stay as they were.
    if (TakeNewFrame() && q != nullptr) UpdateDynamicVertices(*q, frameTime_);
}

int DynamicVertexDoubleFisheyeStitchObject::Render(Oryol::Camera* camera) {
    UpdateForFrame();
    // The weights are the vertices' own: exactly 1 or 0 where a lens shows alone.
    if (cells_.IsEnabled() && !cells_.IsSorted()) {
        cells_.Sort(gfx(), drawState_.Mesh[0], int(vertices_.size()), [this](int v) {
            const float alpha = vertices_[size_t(v)].alpha;
            return alpha == 1.0f ? SeamSideCells::kLens0 : alpha == 0.0f ? SeamSideCells::kLens1 : SeamSideCells::kSeam;
        });
    }
    cells_.Draw(gfx(), drawState_, nullptr, kDoubleStitchVSParam, &fsParams_, kSeamBlendFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
