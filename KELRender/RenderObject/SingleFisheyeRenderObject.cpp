/*
 * Shows one fisheye lens on a sphere, with the lens model worked into the mesh at Setup. Each
 * Render folds the stabiliser rotation for the current frame time into the MVP, so the mesh is
 * never rewritten. Setup has to run first, since DrawStitch skips the sphere while there is no
 * pipeline.
 */
#include "RenderObject/SingleFisheyeRenderObject.h"

#include "ColorConvert/RenderObjectPrograms.h"
#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PlaneRenderObject.h"
#include "Util/GeometryBuilder.h"

namespace kelrender {

static_assert(sizeof(SingleFisheyeRenderObject::VSParams) == kNormalVSParam.byteSize, "one-lens vertex block");

SingleFisheyeRenderObject::SingleFisheyeRenderObject(float radius, int slices, int stacks,
                                                     const FisheyeImageModel& lens, const glm::mat4& lensInput,
                                                     const std::string& name)
    : SingleFisheyeObject(lens, lensInput, name), radius_(radius), slices_(slices), stacks_(stacks) {}

const Oryol::VertexLayout& SingleFisheyeRenderObject::Layout() { return PlaneRenderObject::Layout(); }

int SingleFisheyeRenderObject::Setup() {
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh =
        BuildSingleFisheyeSphere(radius_, slices_, stacks_, Layout(), lens_, glm::mat4(1.0f));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());
    // On failure the mesh exists but the fragment parameters stay zero.
    if (!CreateSpherePipeline(Layout(), SingleFisheyeRenderProgram())) return -1;
    fsParams_ = SingleLensFSParams();
    return 0;
}

int SingleFisheyeRenderObject::Render(Oryol::Camera* camera) {
    // The rotation stands right of the camera matrix, so it turns the sphere's vertices before the
    // camera sees them. One rotation serves the whole frame.
    vsParams_.mvp = CameraMvp(camera) * InView(ActiveRotation(frameTime_));
    vsParams_.texMatrix = glm::mat4(1.0f);
    DrawStitch(gfx(), drawState_, &vsParams_, kNormalVSParam, &fsParams_, kSingleLensFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
