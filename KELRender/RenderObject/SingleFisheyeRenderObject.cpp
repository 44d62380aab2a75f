#include "RenderObject/SingleFisheyeRenderObject.h"

#include "ColorConvert/RenderObjectPrograms.h"
#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "RenderObject/PlaneRenderObject.h"
#include "RenderObject/SingleFisheyeStitchObject.h"
#include "Stabilization/Stabilizer.h"
#include "Util/GeometryBuilder.h"

namespace kelrender {

static_assert(sizeof(SingleFisheyeRenderObject::VSParams) == kNormalVSParam.byteSize, "one-lens vertex block");

SingleFisheyeRenderObject::SingleFisheyeRenderObject(float radius, int slices, int stacks,
                                                     const FisheyeImageModel& lens, const glm::mat4& lensInput,
                                                     const std::string& name)
    : TextureRenderObject(name),
      lensInput_(lensInput),
      radius_(radius),
      slices_(slices),
      stacks_(stacks),
      lens_(lens),
      inputInverse_(glm::inverse(lensInput)) {}

const Oryol::VertexLayout& SingleFisheyeRenderObject::Layout() { return PlaneRenderObject::Layout(); }

bool SingleFisheyeRenderObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) {
    frameTime_ = time;
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    return true;
}

int SingleFisheyeRenderObject::Setup() {
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh =
        BuildSingleFisheyeSphere(radius_, slices_, stacks_, Layout(), lens_, glm::mat4(1.0f));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());
    const Oryol::Id shader = CreateProgram(SingleFisheyeRenderProgram());
    if (!shader.IsValid()) return -1;
    drawState_.Pipeline = gfx()->CreatePipeline(SpherePipeline(Layout(), shader, Oryol::Face::Front));
    fsParams_ = glm::vec4(HalfFieldOfView(lens_), 0.0f, 0.0f, 0.0f);
    return 0;
}

int SingleFisheyeRenderObject::Render(Oryol::Camera* camera) {
    glm::mat4 m(1.0f);
    const std::shared_ptr<Stabilizer> s = GetStabilizer();
    if (StabilizationOn() && s) m = lensInput_ * s->GetRotationMatrix(s->MapTime(frameTime_)) * inputInverse_;
    vsParams_.mvp = CameraMvp(camera) * m;
    vsParams_.texMatrix = glm::mat4(1.0f);
    DrawStitch(gfx(), drawState_, &vsParams_, kNormalVSParam, &fsParams_, kSingleLensFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
