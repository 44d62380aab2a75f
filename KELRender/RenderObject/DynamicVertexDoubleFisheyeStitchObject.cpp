#include "RenderObject/DynamicVertexDoubleFisheyeStitchObject.h"

#include "Gfx/Gfx.h"
#include "RenderObject/DoubleFishEyeStitchObject.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Util/ShaderPrograms.h"
#include "llog/llog.h"

namespace kelrender {

DynamicVertexDoubleFisheyeStitchObject::DynamicVertexDoubleFisheyeStitchObject(int columns, int rows,
                                                                               std::shared_ptr<FisheyeModel> model,
                                                                               const std::string& name)
    : TextureRenderObject(name), columns_(columns), rows_(rows), model_(std::move(model)) {
    if (model_) orientation_ = CameraOrientationMatrix(*model_);
}

const Oryol::VertexLayout& DynamicVertexDoubleFisheyeStitchObject::Layout() {
    static const Oryol::VertexLayout layout = [] {
        Oryol::VertexLayout l;
        l.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2)
            .Add(Oryol::VertexAttr::TexCoord1, Oryol::VertexFormat::Float2)
            .Add(Oryol::VertexAttr::Instance0, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::Instance1, Oryol::VertexFormat::Float);
        return l;
    }();
    return layout;
}

int DynamicVertexDoubleFisheyeStitchObject::GetTextureCount() {
    return imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES) ? 2 : 1;
}

bool DynamicVertexDoubleFisheyeStitchObject::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames,
                                                         double time) {
    if (!BindLensFrames(drawState_, imageLayout_, frames)) return false;
    frameTime_ = time;
    newFrame_ = true;
    return true;
}

bool DynamicVertexDoubleFisheyeStitchObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame,
                                                           double time) {
    frameTime_ = time;
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    newFrame_ = true;
    return true;
}

void DynamicVertexDoubleFisheyeStitchObject::BuildVertices() {
    DoubleLensMatrices(*model_, lens0_, lens1_);
    const float blend = float(model_->seamBlendAngle);
    vertices_.clear();
    baseDirections_.clear();
    for (int i = 0; i <= rows_; ++i) {
        for (int k = 0; k <= columns_; ++k) {
            Vertex v;
            v.position = glm::vec4(2.0f * k / columns_ - 1.0f, 2.0f * i / rows_ - 1.0f, 0.0f, 1.0f);
            const float phi = (1.0f - float(i) / rows_) * 3.14159265f;
            const float theta = 4.712389f - (float(k) / columns_) * 6.28318531f;
            const glm::vec4 d = orientation_ * SphereDirection(phi, theta);
            baseDirections_.push_back(d);
            v.direction = d;
            v.alpha = SeamAlpha(glm::vec3(d), blend);
            model_->ProjectLens0(glm::vec3(lens0_ * d), v.texcoord0.x, v.texcoord0.y);
            model_->ProjectLens1(glm::vec3(lens1_ * d), v.texcoord1.x, v.texcoord1.y);
            vertices_.push_back(v);
        }
    }
}

int DynamicVertexDoubleFisheyeStitchObject::Setup() {
    if (!model_ || model_->lenses.size() < 2) {
        LLOG(ERROR) << "render object " << Name() << ": the lens model has fewer than two lenses";
        return -1;
    }
    BuildVertices();
    drawState_.Mesh[0] = CreateStreamGridMesh(gfx(), columns_, rows_, Layout(), vertices_.data(),
                                              int(vertices_.size() * sizeof(Vertex)));
    fsParams_ = glm::vec4(model_->mirror ? 1.0f : 0.0f, 1.0f, float(model_->seamBlendAngle), 0.0f);
    const bool two = imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES);
    const Oryol::Id shader = CreateProgram(two ? DynamicVertexDoubleFisheye2TexturesStitchProgram()
                                               : DynamicVertexDoubleFisheyeStitchProgram());
    if (!shader.IsValid()) return -1;
    drawState_.Pipeline = gfx()->CreatePipeline(StitchPipeline(Layout(), shader));
    return 0;
}

void DynamicVertexDoubleFisheyeStitchObject::UpdateDynamicVertices(SequenceStabilizer& q, double time) {
    const double sweep = q.GetSweepTime();
    const double c = q.MapTime(time);
    const glm::mat4 r = glm::inverse(q.GetRotationMatrix(c));
    const float blend = float(model_->seamBlendAngle);
    for (size_t n = 0; n < vertices_.size(); ++n) {
        Vertex& v = vertices_[n];
        const glm::vec4& b = baseDirections_[n];
        const glm::vec4 p = r * b;
        v.direction = p;
        v.alpha = SeamAlpha(glm::vec3(p), blend);
        float u = 0.0f, y = 0.0f;
        model_->ProjectLens0(glm::vec3(lens0_ * p), u, y);
        glm::mat4 rr = glm::inverse(q.GetRotationMatrix(c - sweep * 0.5 + y * sweep));
        model_->ProjectLens0(glm::vec3(lens0_ * rr * b), v.texcoord0.x, v.texcoord0.y);
        model_->ProjectLens1(glm::vec3(lens1_ * p), u, y);
        rr = glm::inverse(q.GetRotationMatrix(c - sweep * 0.5 + y * sweep));
        model_->ProjectLens1(glm::vec3(lens1_ * rr * b), v.texcoord1.x, v.texcoord1.y);
    }
    UploadVertices(gfx(), drawState_, vertices_);
}

int DynamicVertexDoubleFisheyeStitchObject::Render(Oryol::Camera* camera) {
    SequenceStabilizer* q = ActiveSequence();
    if (q != nullptr && newFrame_) UpdateDynamicVertices(*q, frameTime_);
    newFrame_ = false;
    DrawStitch(gfx(), drawState_, nullptr, kDoubleStitchVSParam, &fsParams_, kSeamBlendFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
