#include "RenderObject/DynamicVertexSingleFisheyeRenderObject.h"

#include "ColorConvert/RenderObjectPrograms.h"
#include "Gfx/Gfx.h"
#include "RenderObject/DynamicVertexDoubleFisheyeRenderObject.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "RenderObject/SingleFisheyeStitchObject.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Util/GeometryBuilder.h"

namespace kelrender {

DynamicVertexSingleFisheyeRenderObject::DynamicVertexSingleFisheyeRenderObject(float radius, int slices, int stacks,
                                                                               const FisheyeImageModel& lens,
                                                                               const glm::mat4& lensInput,
                                                                               const std::string& name)
    : TextureRenderObject(name),
      radius_(radius),
      slices_(slices),
      stacks_(stacks),
      lens_(lens),
      lensInput_(lensInput),
      inputInverse_(glm::inverse(lensInput)) {}

const Oryol::VertexLayout& DynamicVertexSingleFisheyeRenderObject::Layout() {
    static const Oryol::VertexLayout layout = [] {
        Oryol::VertexLayout l;
        l.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float3)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2)
            .Add(Oryol::VertexAttr::Instance0, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::Instance1, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::Instance2, Oryol::VertexFormat::Float4)
            .Add(Oryol::VertexAttr::Instance3, Oryol::VertexFormat::Float4);
        return l;
    }();
    return layout;
}

bool DynamicVertexSingleFisheyeRenderObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame,
                                                           double time) {
    frameTime_ = time;
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    FrameBound();
    return true;
}

int DynamicVertexSingleFisheyeRenderObject::Setup() {
    drawState_.Mesh[0] = CreateDynamicSphereMesh(
        gfx(), BuildSingleFisheyeSphere(radius_, slices_, stacks_, Layout(), lens_, glm::mat4(1.0f)),
        vertices_);
    const Oryol::Id shader = CreateProgram(DynamicVertexSingleFisheyeRenderProgram());
    if (!shader.IsValid()) return -1;
    fsParams_ = glm::vec4(HalfFieldOfView(lens_), 0.0f, 0.0f, 0.0f);
    drawState_.Pipeline = gfx()->CreatePipeline(SpherePipeline(Layout(), shader, Oryol::Face::Front));
    return 0;
}

void DynamicVertexSingleFisheyeRenderObject::UpdateDynamicVertices(SequenceStabilizer& q, double time) {
    const double c = q.MapTime(time);
    const double sweep = q.GetSweepTime();
    for (Vertex& v : vertices_) {
        v.rotation = lensInput_ * q.GetRotationMatrix(c - sweep * 0.5 + double(v.texcoord0.y) * sweep) * inputInverse_;
    }
    UploadVertices(gfx(), drawState_, vertices_);
}

int DynamicVertexSingleFisheyeRenderObject::Render(Oryol::Camera* camera) {
    // Once per bound frame or stabiliser change: the engine takes one vertex update per mesh and
    // frame, and a second draw of the same frame (a snapshot beside the preview) must not repeat it.
    SequenceStabilizer* q = ActiveSequence();
    if (q != nullptr && VerticesStale()) {
        UpdateDynamicVertices(*q, frameTime_);
        VerticesWritten();
    }
    mvp_ = CameraMvp(camera);
    DrawStitch(gfx(), drawState_, &mvp_, kMatrixVSParam, &fsParams_, kSingleLensFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
