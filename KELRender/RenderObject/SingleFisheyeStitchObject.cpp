#include "RenderObject/SingleFisheyeStitchObject.h"

#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PlaneRenderObject.h"
#include "Stabilization/Stabilizer.h"
#include "Util/GeometryBuilder.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

static_assert(sizeof(SingleFisheyeStitchObject::VSParams) == kSingleStitchVSParam.byteSize, "single stitch block");

glm::mat4 SingleLensMatrix(const FisheyeImageModel& lens) { return lens.RotateMatrix() * LensBaseMatrix(); }

float HalfFieldOfView(const FisheyeImageModel& lens) {
    return static_cast<float>(double(lens.fov) * 0.5 * 0.017453292519943295);
}

SingleFisheyeStitchObject::SingleFisheyeStitchObject(float span, int columns, int rows, const FisheyeImageModel& lens,
                                                     const glm::mat4& lensInput, const std::string& name)
    : TextureRenderObject(name),
      span_(span),
      columns_(columns),
      rows_(rows),
      lens_(lens),
      lensInput_(lensInput),
      inputInverse_(glm::inverse(lensInput)) {}

const Oryol::VertexLayout& SingleFisheyeStitchObject::Layout() {
    // The flat grid of the plane object; the program reads the missing fourth position component as 1.
    return PlaneRenderObject::Layout();
}

bool SingleFisheyeStitchObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) {
    frameTime_ = time;
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    return true;
}

int SingleFisheyeStitchObject::Setup() {
    const Oryol::Id shader = CreateProgram(SingleFisheyeStitchProgram());
    if (!shader.IsValid()) return -1;
    drawState_.Pipeline = gfx()->CreatePipeline(StitchPipeline(Layout(), shader));
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh = BuildPlane(columns_, rows_, Layout(), glm::mat3(1.0f));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());

    vsParams_.lens = SingleLensMatrix(lens_);
    vsParams_.lensParams[0] = glm::vec4(lens_.c0, lens_.c1, lens_.c2, lens_.c3);
    vsParams_.lensParams[1] = glm::vec4(lens_.c4, lens_.fov, 0.0f, float(lens_.width));
    vsParams_.lensParams[2] = glm::vec4(float(lens_.height), lens_.centerX, lens_.centerY, lens_.radius);
    vsParams_.lensParams[3] = glm::vec4(static_cast<float>(-double(span_)),
                                        static_cast<float>(double(span_) * 0.5 + 3.141592653589793 / 2.0), 0.0f,
                                        1.0f);
    fsParams_ = glm::vec4(HalfFieldOfView(lens_), 0.0f, 0.0f, 0.0f);
    return 0;
}

int SingleFisheyeStitchObject::Render(Oryol::Camera* camera) {
    glm::mat4 m(1.0f);
    const std::shared_ptr<Stabilizer> s = GetStabilizer();
    if (StabilizationOn() && s) m = lensInput_ * s->GetRotationMatrix(s->MapTime(frameTime_)) * inputInverse_;
    vsParams_.stabilizer = m;
    vsParams_.mvp = CameraMvp(camera);
    DrawStitch(gfx(), drawState_, &vsParams_, kSingleStitchVSParam, &fsParams_, kSingleLensFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
