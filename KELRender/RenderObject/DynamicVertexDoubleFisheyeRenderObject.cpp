#include "RenderObject/DynamicVertexDoubleFisheyeRenderObject.h"

#include <glm/gtc/quaternion.hpp>

#include "ColorConvert/RenderObjectPrograms.h"
#include "Gfx/Gfx.h"
#include "RenderObject/DoubleFishEyeStitchObject.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Util/GeometryBuilder.h"
#include "llog/llog.h"

namespace kelrender {

DynamicVertexDoubleFisheyeRenderObject::DynamicVertexDoubleFisheyeRenderObject(float radius, int slices, int stacks,
                                                                               std::shared_ptr<FisheyeModel> model,
                                                                               const std::string& name)
    : TextureRenderObject(name), radius_(radius), slices_(slices), stacks_(stacks), model_(std::move(model)) {
    if (model_) orientation_ = CameraOrientationMatrix(*model_);
}

const Oryol::VertexLayout& DynamicVertexDoubleFisheyeRenderObject::Layout() {
    static const Oryol::VertexLayout layout = [] {
        Oryol::VertexLayout l;
        // The program reads the missing fourth position component as 1.
        l.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float3)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2)
            .Add(Oryol::VertexAttr::TexCoord1, Oryol::VertexFormat::Float2)
            .Add(Oryol::VertexAttr::Instance0, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::Instance1, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::Instance2, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::Instance3, Oryol::VertexFormat::Float4);
        return l;
    }();
    return layout;
}

int DynamicVertexDoubleFisheyeRenderObject::GetTextureCount() {
    return imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES) ? 2 : 1;
}

glm::vec4 DynamicVertexDoubleFisheyeRenderObject::GetFSParams() const {
    const float seam = model_ ? float(model_->seamBlendAngle) : 0.0f;
    if (imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES)) return glm::vec4(1.0f, seam, 0.0f, 0.0f);
    return glm::vec4(1.0f, imageLayout_ == 1 ? 1.0f : 0.0f, seam, 0.0f);
}

bool DynamicVertexDoubleFisheyeRenderObject::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames,
                                                         double time) {
    if (!BindLensFrames(drawState_, imageLayout_, frames)) return false;
    frameTime_ = time;
    FrameBound();
    return true;
}

bool DynamicVertexDoubleFisheyeRenderObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame,
                                                           double time) {
    frameTime_ = time;
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    FrameBound();
    return true;
}

int DynamicVertexDoubleFisheyeRenderObject::Setup() {
    if (!model_ || model_->lenses.size() < 2) {
        LLOG(ERROR) << "render object " << Name() << ": the lens model has fewer than two lenses";
        return -1;
    }
    drawState_.Mesh[0] = CreateDynamicSphereMesh(
        gfx(), BuildDoubleFisheyeSphere(
            radius_, slices_, stacks_, Layout(), *model_, glm::mat4(1.0f), static_cast<ImageLayout>(imageLayout_)),
        vertices_);
    const bool two = imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES);
    const Oryol::Id shader = CreateProgram(two ? DynamicVertexDoubleFisheye2TexturesRenderProgram()
                                               : DynamicVertexDoubleFisheyeRenderProgram());
    if (!shader.IsValid()) return -1;
    drawState_.Pipeline = gfx()->CreatePipeline(SpherePipeline(Layout(), shader, Oryol::Face::Front));
    return 0;
}

void DynamicVertexDoubleFisheyeRenderObject::UpdateDynamicVertices(SequenceStabilizer& q, double time) {
    const double c = q.MapTime(time);
    const double sweep = q.GetSweepTime();
    const double start = c - sweep * 0.5;
    for (Vertex& v : vertices_) {
        const double tA = start + double(v.texcoord1.y) * sweep;
        const double tB = start + double(v.texcoord0.y) * sweep;
        const float z = v.position.z;
        if (z > 0.05f) {
            v.rotation = q.GetRotationMatrix(tA);
        } else if (z < -0.05f) {
            v.rotation = q.GetRotationMatrix(tB);
        } else {
            v.rotation = glm::mat4_cast(glm::slerp(q.GetRotation(tB), q.GetRotation(tA), (z + 0.05f) * 10.0f));
        }
    }
    UploadVertices(gfx(), drawState_, vertices_);
}

int DynamicVertexDoubleFisheyeRenderObject::Render(Oryol::Camera* camera) {
    // Once per bound frame or stabiliser change: the engine takes one vertex update per mesh and
    // frame, and a second draw of the same frame (a snapshot beside the preview) must not repeat it.
    SequenceStabilizer* q = ActiveSequence();
    if (q != nullptr && VerticesStale()) {
        UpdateDynamicVertices(*q, frameTime_);
        VerticesWritten();
    }
    mvp_ = CameraMvp(camera) * orientation_;
    const bool two = imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES);
    const glm::vec4 fs = GetFSParams();
    DrawStitch(gfx(), drawState_, &mvp_, kMatrixVSParam, &fs, two ? kSeamBlend2TexturesFSParam : kSeamBlendFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
