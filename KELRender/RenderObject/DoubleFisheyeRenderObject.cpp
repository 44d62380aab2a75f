/*
 * Draws both lenses on one sphere whose vertices carry a texture coordinate for each lens, worked
 * out once in Setup. Render then only has to build a matrix, so the whole frame gets a single
 * stabiliser rotation. UpdateYuvPlanes supplies the same vertex layout with a program for planes.
 */
#include "RenderObject/DoubleFisheyeRenderObject.h"

#include "ColorConvert/RenderObjectPrograms.h"
#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "Util/GeometryBuilder.h"

namespace kelrender {

DoubleFisheyeRenderObject::DoubleFisheyeRenderObject(float radius, int slices, int stacks,
                                                     std::shared_ptr<FisheyeModel> model, const std::string& name)
    : DoubleFisheyeObject(std::move(model), name), radius_(radius), slices_(slices), stacks_(stacks) {
    // With a null model the orientation stays the identity.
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

const glm::vec4& DoubleFisheyeRenderObject::GetFSParams() const { return TwoImages() ? fsTwoImages_ : fsOneImage_; }

int DoubleFisheyeRenderObject::Setup() {
    if (!HasTwoLenses()) return -1;
    // The mesh is built with an identity matrix because Render applies the camera orientation;
    // baking it in here as well would turn the picture twice.
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh = BuildDoubleFisheyeSphere(
        radius_, slices_, stacks_, Layout(), *model_, glm::mat4(1.0f), static_cast<ImageLayout>(imageLayout_));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());
    const float taper = model_->blendTaper ? 1.0f : 0.0f;
    // Both blocks are filled here, and GetFSParams picks one by TwoImages at each call.
    fsOneImage_ = SphereFSParams(taper, false);
    fsTwoImages_ = SphereFSParams(taper, true);
    const bool created = CreateSpherePipeline(Layout(), TwoImages() ? DoubleFisheye2TexturesRenderProgram()
                                                                    : DoubleFisheyeRenderProgram());
    if (!created) return -1;
    KeepRgbPipeline();
    return 0;
}

bool DoubleFisheyeRenderObject::UpdateYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time) {
    return BindYuvPlanes(planes, time, Layout(), &DoubleFisheyeYuvRenderProgram);
}

int DoubleFisheyeRenderObject::Render(Oryol::Camera* camera) {
    // Applied right to left: the stabiliser turns the sphere first, then the camera orientation,
    // then the view. Rotations do not commute, so the order must stay.
    mvp_ = CameraMvp(camera) * orientation_ * StabilizerRotation(frameTime_);
    DrawSphere(&mvp_, GetFSParams());
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
