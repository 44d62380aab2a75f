/*
 * Unrolls one fisheye lens onto a flat grid, leaving the lens mapping to the program. Setup makes
 * the pipeline and grid and fills the lens uniforms once; Render refreshes just the stabiliser and
 * the MVP.
 */
#include "RenderObject/SingleFisheyeStitchObject.h"

#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PlaneRenderObject.h"
#include "Util/GeometryBuilder.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

// Five matrices make 320 bytes. The unused one keeps mvp at byte 256, so it cannot be dropped.
static_assert(sizeof(SingleFisheyeStitchObject::VSParams) == kSingleStitchVSParam.byteSize, "single stitch block");

SingleFisheyeStitchObject::SingleFisheyeStitchObject(float span, int columns, int rows, const FisheyeImageModel& lens,
                                                     const glm::mat4& lensInput, const std::string& name)
    : SingleFisheyeObject(lens, lensInput, name), span_(span), columns_(columns), rows_(rows) {}

const Oryol::VertexLayout& SingleFisheyeStitchObject::Layout() {
    // The flat grid of the plane object; the program reads the missing fourth position component as 1.
    return PlaneRenderObject::Layout();
}

int SingleFisheyeStitchObject::Setup() {
    if (!CreateStitchPipeline(Layout(), SingleFisheyeStitchProgram())) return -1;
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh = BuildPlane(columns_, rows_, Layout(), glm::mat3(1.0f));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());

    vsParams_.lens = SingleLensMatrix(lens_);
    vsParams_.lensParams = LensParamRows(lens_, 0.0f);
    // This overwrites the last column, so it has to follow LensParamRows. A span of 2 pi gives
    // -6.283 and 4.712, pi gives -3.142 and 3.142. Half of the first plus the second is pi / 2
    // either way, the theta at which SphereDirection faces -Z on the equator.
    vsParams_.lensParams[3] = glm::vec4(static_cast<float>(-double(span_)),
                                        static_cast<float>(double(span_) * 0.5 + 3.141592653589793 / 2.0), 0.0f, 1.0f);
    fsParams_ = SingleLensFSParams();
    return 0;
}

int SingleFisheyeStitchObject::Render(Oryol::Camera* camera) {
    // The rotation stays out of mvp, where it would tilt the flat grid itself.
    vsParams_.stabilizer = InView(ActiveRotation(frameTime_));
    vsParams_.mvp = CameraMvp(camera);
    DrawStitch(gfx(), drawState_, &vsParams_, kSingleStitchVSParam, &fsParams_, kSingleLensFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
