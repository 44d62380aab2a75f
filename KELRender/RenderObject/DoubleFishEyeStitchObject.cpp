#include "RenderObject/DoubleFishEyeStitchObject.h"

#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PlaneRenderObject.h"
#include "Util/GeometryBuilder.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

static_assert(sizeof(DoubleFishEyeStitchObject::VSParams) == kDoubleStitchVSParam.byteSize, "stitch vertex block");

DoubleFishEyeStitchObject::DoubleFishEyeStitchObject(int columns, int rows, std::shared_ptr<FisheyeModel> model,
                                                     const std::string& name)
    : DoubleFisheyeObject(std::move(model), name), columns_(columns), rows_(rows) {}

const Oryol::VertexLayout& DoubleFishEyeStitchObject::Layout() {
    // The flat grid of the plane object; the program reads the missing fourth position component as 1.
    return PlaneRenderObject::Layout();
}

int DoubleFishEyeStitchObject::Setup() {
    if (!HasTwoLenses()) return -1;
    if (!CreateStitchPipeline(Layout(),
                              TwoImages() ? DoubleFisheye2TexturesStitchProgram() : DoubleFisheyeStitchProgram())) {
        return -1;
    }
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh = BuildPlane(columns_, rows_, Layout(), glm::mat3(1.0f));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());

    DoubleLensMatrices(*model_, vsParams_.lens0, vsParams_.lens1);
    vsParams_.orientation = CameraOrientationMatrix(*model_);
    const FisheyeImageModel& l1 = model_->lenses[1];
    vsParams_.lensParams = LensParamRows(model_->lenses[0], float(model_->seamBlendAngle));
    vsParams_.lensParams[3] = glm::vec4(l1.centerX, l1.centerY, l1.radius, 1.0f);
    fsParams_ = StitchFSParams(model_->blendTaper ? 1.0f : 0.0f);
    return 0;
}

int DoubleFishEyeStitchObject::Render(Oryol::Camera* camera) {
    vsParams_.stabilizer = StabilizerRotation(frameTime_);
    vsParams_.mvp = CameraMvp(camera);
    DrawStitch(gfx(), drawState_, &vsParams_, kDoubleStitchVSParam, &fsParams_, kSeamBlendFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
