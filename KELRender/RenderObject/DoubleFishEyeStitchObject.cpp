#include "RenderObject/DoubleFishEyeStitchObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PlaneRenderObject.h"
#include "Stabilization/Stabilizer.h"
#include "Util/GeometryBuilder.h"
#include "Util/ShaderPrograms.h"
#include "llog/llog.h"

namespace kelrender {

static_assert(sizeof(DoubleFishEyeStitchObject::VSParams) == kDoubleStitchVSParam.byteSize, "stitch vertex block");

void DoubleLensMatrices(const FisheyeModel& model, glm::mat4& lens0, glm::mat4& lens1) {
    const glm::mat4 base = LensBaseMatrix();
    lens0 = model.lenses.at(0).RotateMatrix() * base;
    lens1 = glm::rotate(model.lenses.at(1).RotateMatrix(), 3.14159274f, glm::vec3(0.0f, 0.0f, 1.0f)) * base;
}

bool BindLensFrames(Oryol::DrawState& drawState, uint8_t layout,
                    const std::vector<std::shared_ptr<RgbTextureFrame>>& frames) {
    const size_t wanted = layout == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES) ? 2 : 1;
    if (frames.size() != wanted) {
        LLOG(ERROR) << "stitch object: " << frames.size() << " frames for a layout of " << wanted;
        return false;
    }
    for (size_t i = 0; i < wanted; ++i) {
        drawState.FSTexture[i] = frames[i] ? frames[i]->GetTextureId() : Oryol::Id::InvalidId();
    }
    return true;
}

DoubleFishEyeStitchObject::DoubleFishEyeStitchObject(int columns, int rows, std::shared_ptr<FisheyeModel> model,
                                                     const std::string& name)
    : TextureRenderObject(name), columns_(columns), rows_(rows), model_(std::move(model)) {}

const Oryol::VertexLayout& DoubleFishEyeStitchObject::Layout() {
    // The flat grid of the plane object; the program reads the missing fourth position component as 1.
    return PlaneRenderObject::Layout();
}

int DoubleFishEyeStitchObject::GetTextureCount() {
    return imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES) ? 2 : 1;
}

bool DoubleFishEyeStitchObject::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames,
                                            double time) {
    if (!BindLensFrames(drawState_, imageLayout_, frames)) return false;
    frameTime_ = time;
    return true;
}

bool DoubleFishEyeStitchObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) {
    frameTime_ = time;
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    return true;
}

int DoubleFishEyeStitchObject::Setup() {
    if (!model_ || model_->lenses.size() < 2) {
        LLOG(ERROR) << "render object " << Name() << ": the lens model has fewer than two lenses";
        return -1;
    }
    const bool two = imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES);
    const Oryol::Id shader = CreateProgram(two ? DoubleFisheye2TexturesStitchProgram() : DoubleFisheyeStitchProgram());
    if (!shader.IsValid()) return -1;
    drawState_.Pipeline = gfx()->CreatePipeline(StitchPipeline(Layout(), shader));
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh = BuildPlane(columns_, rows_, Layout(), glm::mat3(1.0f));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());

    DoubleLensMatrices(*model_, vsParams_.lens0, vsParams_.lens1);
    vsParams_.orientation = CameraOrientationMatrix(*model_);
    const FisheyeImageModel& l0 = model_->lenses[0];
    const FisheyeImageModel& l1 = model_->lenses[1];
    vsParams_.lensParams[0] = glm::vec4(l0.c0, l0.c1, l0.c2, l0.c3);
    vsParams_.lensParams[1] = glm::vec4(l0.c4, l0.fov, float(model_->seamBlendAngle), float(l0.width));
    vsParams_.lensParams[2] = glm::vec4(float(l0.height), l0.centerX, l0.centerY, l0.radius);
    vsParams_.lensParams[3] = glm::vec4(l1.centerX, l1.centerY, l1.radius, 1.0f);
    fsParams_ = glm::vec4(model_->mirror ? 1.0f : 0.0f, model_->blendTaper ? 1.0f : 0.0f,
                          float(model_->seamBlendAngle), 0.0f);
    return 0;
}

int DoubleFishEyeStitchObject::Render(Oryol::Camera* camera) {
    glm::mat4 m(1.0f);
    const std::shared_ptr<Stabilizer> stabilizer = GetStabilizer();
    if (StabilizationOn() && stabilizer) m = stabilizer->GetRotationMatrix(stabilizer->MapTime(frameTime_));
    vsParams_.stabilizer = m;
    vsParams_.mvp = CameraMvp(camera);
    DrawStitch(gfx(), drawState_, &vsParams_, kDoubleStitchVSParam, &fsParams_, kSeamBlendFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
