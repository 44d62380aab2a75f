/*
 * Dewarps one lens onto a flat grid, computing each grid point's sample position on the CPU. Setup
 * lays out the grid with unturned directions; for a new frame with an active stabiliser, Render
 * turns those directions, finds new sample positions and uploads them before drawing. Without a
 * stabiliser the picture keeps the vertices it last had.
 */
#include "RenderObject/DynamicVertexSingleFisheyeStitchObject.h"

#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

DynamicVertexSingleFisheyeStitchObject::DynamicVertexSingleFisheyeStitchObject(float span, int columns, int rows,
                                                                               const FisheyeImageModel& lens,
                                                                               const glm::mat4& lensInput,
                                                                               const std::string& name)
    : SingleFisheyeObject(lens, lensInput, name), span_(span), columns_(columns), rows_(rows) {}

const Oryol::VertexLayout& DynamicVertexSingleFisheyeStitchObject::Layout() {
    static const Oryol::VertexLayout layout = [] {
        Oryol::VertexLayout l;
        l.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2)
            .Add(Oryol::VertexAttr::Instance0, Oryol::VertexFormat::Float4);
        return l;
    }();
    return layout;
}

void DynamicVertexSingleFisheyeStitchObject::BuildVertices() {
    // Set before the grid loop, which projects through it; later updates reuse the same matrix.
    lensMatrix_ = SingleLensMatrix(lens_);
    vertices_.clear();
    baseDirections_.clear();
    ForEachGridPoint(columns_, rows_, [&](const glm::vec4& position, float phi, float column) {
        Vertex v;
        v.position = position;
        // The span is centred on pi/2 whatever its size: for a span of pi, column 0 gives pi, 0.5
        // gives pi/2 and 1 gives 0.
        const float theta = span_ * 0.5f + 1.5707964f - column * span_;
        const glm::vec4 d = SphereDirection(phi, theta);
        baseDirections_.push_back(d);
        v.direction = d;
        lens_.Project(glm::vec3(lensMatrix_ * d), v.texcoord0.x, v.texcoord0.y);
        vertices_.push_back(v);
    });
}

int DynamicVertexSingleFisheyeStitchObject::Setup() {
    BuildVertices();
    drawState_.Mesh[0] = CreateStreamGridMesh(gfx(), columns_, rows_, Layout(), vertices_.data(),
                                              int(vertices_.size() * sizeof(Vertex)));
    fsParams_ = SingleLensFSParams();
    return CreateStitchPipeline(Layout(), DynamicVertexSingleFisheyeStitchProgram()) ? 0 : -1;
}

void DynamicVertexSingleFisheyeStitchObject::UpdateDynamicVertices(SequenceStabilizer& q, double time) {
    const double sweep = q.GetSweepTime();
    const double c = q.MapTime(time);
    const double start = c - sweep * 0.5;
    // The base directions are in the view's axes and the stabiliser's rotation in the camera's, so
    // it goes through InView before it is inverted. The row rotations below take the same route,
    // which keeps both in one frame of axes.
    const glm::mat4 rcInv = glm::inverse(InView(q.GetRotationMatrix(c)));
    const auto rotationAt = [this, &q](double t) { return InView(q.GetRotationMatrix(t)); };
    const auto project = [this](const glm::vec3& d, float& u, float& v) { lens_.Project(d, u, v); };
    for (size_t n = 0; n < vertices_.size(); ++n) {
        Vertex& v = vertices_[n];
        const glm::vec4& b = baseDirections_[n];
        // Starts from the unturned direction on each update, so nothing accumulates between
        // frames.
        const glm::vec4 p = rcInv * b;
        v.direction = p;
        SampleAtRowTime(lensMatrix_, p, b, start, sweep, project, rotationAt, v.texcoord0);
    }
    UploadVertices(gfx(), drawState_, vertices_);
}

int DynamicVertexSingleFisheyeStitchObject::Render(Oryol::Camera* camera) {
    SequenceStabilizer* q = ActiveSequence();
    // TakeNewFrame clears the flag even when there is no stabiliser, so one that becomes active
    // later first acts on the next bound frame.
    if (TakeNewFrame() && q != nullptr) UpdateDynamicVertices(*q, frameTime_);
    DrawStitch(gfx(), drawState_, nullptr, kSingleStitchVSParam, &fsParams_, kSingleLensFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
