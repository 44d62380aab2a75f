#include "RenderObject/DoubleFisheyeRenderObject.h"

#include "ColorConvert/RenderObjectPrograms.h"
#include "Gfx/Gfx.h"
#include "RenderObject/DoubleFishEyeStitchObject.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "Stabilization/Stabilizer.h"
#include "Util/GeometryBuilder.h"
#include "llog/llog.h"

namespace kelrender {

DoubleFisheyeRenderObject::DoubleFisheyeRenderObject(float radius, int slices, int stacks,
                                                     std::shared_ptr<FisheyeModel> model, const std::string& name)
    : TextureRenderObject(name), radius_(radius), slices_(slices), stacks_(stacks), model_(std::move(model)) {
    if (model_) orientation_ = CameraOrientationMatrix(*model_);
}

const Oryol::VertexLayout& DoubleFisheyeRenderObject::Layout() {
    static const Oryol::VertexLayout layout = [] {
        Oryol::VertexLayout l;
        // The program reads the missing fourth position component as 1.
        l.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float3)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2)
            .Add(Oryol::VertexAttr::TexCoord1, Oryol::VertexFormat::Float2);
        return l;
    }();
    return layout;
}

int DoubleFisheyeRenderObject::GetTextureCount() {
    return imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES) ? 2 : 1;
}

const glm::vec4& DoubleFisheyeRenderObject::GetFSParams() const {
    return imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES) ? fsTwoImages_ : fsOneImage_;
}

bool DoubleFisheyeRenderObject::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames,
                                            double time) {
    if (!BindLensFrames(drawState_, imageLayout_, frames)) return false;
    frameTime_ = time;
    return true;
}

bool DoubleFisheyeRenderObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) {
    frameTime_ = time;
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    return true;
}

int DoubleFisheyeRenderObject::Setup() {
    if (!model_ || model_->lenses.size() < 2) {
        LLOG(ERROR) << "render object " << Name() << ": the lens model has fewer than two lenses";
        return -1;
    }
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh =
        BuildDoubleFisheyeSphere(radius_, slices_, stacks_, Layout(), *model_, glm::mat4(1.0f),
                                 static_cast<ImageLayout>(imageLayout_));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());
    const bool two = imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES);
    const Oryol::Id shader = CreateProgram(two ? DoubleFisheye2TexturesRenderProgram() : DoubleFisheyeRenderProgram());
    if (!shader.IsValid()) return -1;
    const float taper = model_->blendTaper ? 1.0f : 0.0f;
    const float seam = float(model_->seamBlendAngle);
    fsOneImage_ = glm::vec4(taper, imageLayout_ == 1 ? 1.0f : 0.0f, seam, 0.0f);
    fsTwoImages_ = glm::vec4(taper, seam, 0.0f, 0.0f);
    drawState_.Pipeline = gfx()->CreatePipeline(SpherePipeline(Layout(), shader, Oryol::Face::Front));
    return 0;
}

int DoubleFisheyeRenderObject::Render(Oryol::Camera* camera) {
    glm::mat4 m(1.0f);
    const std::shared_ptr<Stabilizer> s = GetStabilizer();
    if (StabilizationOn() && s) m = s->GetRotationMatrix(s->MapTime(frameTime_));
    mvp_ = CameraMvp(camera) * orientation_ * m;
    const bool two = imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES);
    DrawStitch(gfx(), drawState_, &mvp_, kMatrixVSParam, &GetFSParams(),
               two ? kSeamBlend2TexturesFSParam : kSeamBlendFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
