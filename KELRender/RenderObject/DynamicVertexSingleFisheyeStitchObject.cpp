#include "RenderObject/DynamicVertexSingleFisheyeStitchObject.h"

#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/SingleFisheyeStitchObject.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

DynamicVertexSingleFisheyeStitchObject::DynamicVertexSingleFisheyeStitchObject(float span, int columns, int rows,
                                                                               const FisheyeImageModel& lens,
                                                                               const glm::mat4& lensInput,
                                                                               const std::string& name)
    : TextureRenderObject(name),
      span_(span),
      columns_(columns),
      rows_(rows),
      lens_(lens),
      lensInput_(lensInput),
      inputInverse_(glm::inverse(lensInput)) {}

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

bool DynamicVertexSingleFisheyeStitchObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame,
                                                           double time) {
    frameTime_ = time;
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    newFrame_ = true;
    return true;
}

void DynamicVertexSingleFisheyeStitchObject::BuildVertices() {
    lensMatrix_ = SingleLensMatrix(lens_);
    vertices_.clear();
    baseDirections_.clear();
    for (int i = 0; i <= rows_; ++i) {
        for (int k = 0; k <= columns_; ++k) {
            Vertex v;
            v.position = glm::vec4(2.0f * k / columns_ - 1.0f, 2.0f * i / rows_ - 1.0f, 0.0f, 1.0f);
            const float phi = (1.0f - float(i) / rows_) * 3.14159265f;
            const float theta = span_ * 0.5f + 1.5707964f - (float(k) / columns_) * span_;
            const glm::vec4 d = SphereDirection(phi, theta);
            baseDirections_.push_back(d);
            v.direction = d;
            lens_.Project(glm::vec3(lensMatrix_ * d), v.texcoord0.x, v.texcoord0.y);
            vertices_.push_back(v);
        }
    }
}

int DynamicVertexSingleFisheyeStitchObject::Setup() {
    BuildVertices();
    drawState_.Mesh[0] = CreateStreamGridMesh(gfx(), columns_, rows_, Layout(), vertices_.data(),
                                              int(vertices_.size() * sizeof(Vertex)));
    fsParams_ = glm::vec4(HalfFieldOfView(lens_), 0.0f, 0.0f, 0.0f);
    const Oryol::Id shader = CreateProgram(DynamicVertexSingleFisheyeStitchProgram());
    if (!shader.IsValid()) return -1;
    drawState_.Pipeline = gfx()->CreatePipeline(StitchPipeline(Layout(), shader));
    return 0;
}

void DynamicVertexSingleFisheyeStitchObject::UpdateDynamicVertices(SequenceStabilizer& q, double time) {
    const double sweep = q.GetSweepTime();
    const double c = q.MapTime(time);
    const glm::mat4 rcInv = glm::inverse(lensInput_ * q.GetRotationMatrix(c) * inputInverse_);
    for (size_t n = 0; n < vertices_.size(); ++n) {
        Vertex& v = vertices_[n];
        const glm::vec4& b = baseDirections_[n];
        const glm::vec4 p = rcInv * b;
        v.direction = p;
        float u = 0.0f, y = 0.0f;
        lens_.Project(glm::vec3(lensMatrix_ * p), u, y);
        const glm::mat4 r = lensInput_ * q.GetRotationMatrix(c - sweep * 0.5 + y * sweep) * inputInverse_;
        lens_.Project(glm::vec3(lensMatrix_ * glm::inverse(r) * b), v.texcoord0.x, v.texcoord0.y);
    }
    UploadVertices(gfx(), drawState_, vertices_);
}

int DynamicVertexSingleFisheyeStitchObject::Render(Oryol::Camera* camera) {
    SequenceStabilizer* q = ActiveSequence();
    if (q != nullptr && newFrame_) UpdateDynamicVertices(*q, frameTime_);
    newFrame_ = false;
    DrawStitch(gfx(), drawState_, nullptr, kSingleStitchVSParam, &fsParams_, kSingleLensFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
