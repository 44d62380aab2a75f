/*
 * Draws both lenses on a sphere in which each vertex has its own rotation, so that rows captured
 * at different moments of the sensor sweep are stabilised separately. Setup keeps a copy of the
 * vertices in vertices_, UpdateDynamicVertices rewrites their rotations and uploads them, and
 * Render refreshes them for the frame time before it draws.
 */
#include "RenderObject/DynamicVertexDoubleFisheyeRenderObject.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "ColorConvert/RenderObjectPrograms.h"
#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Util/GeometryBuilder.h"

namespace kelrender {

DynamicVertexDoubleFisheyeRenderObject::DynamicVertexDoubleFisheyeRenderObject(float radius, int slices, int stacks,
                                                                               std::shared_ptr<FisheyeModel> model,
                                                                               const std::string& name)
    : DoubleFisheyeObject(std::move(model), name), radius_(radius), slices_(slices), stacks_(stacks) {
    if (model_) orientation_ = CameraOrientationMatrix(*model_);
}

const Oryol::VertexLayout& DynamicVertexDoubleFisheyeRenderObject::Layout() {
    static const Oryol::VertexLayout layout = DynamicSphereLayout(2);
    return layout;
}

// The taper is fixed at 1 here, whatever blendTaper the model has.
glm::vec4 DynamicVertexDoubleFisheyeRenderObject::GetFSParams() const { return SphereFSParams(1.0f, TwoImages()); }

int DynamicVertexDoubleFisheyeRenderObject::Setup() {
    if (!HasTwoLenses()) return -1;
    drawState_.Mesh[0] =
        CreateDynamicSphereMesh(gfx(),
                                BuildDoubleFisheyeSphere(radius_, slices_, stacks_, Layout(), *model_, glm::mat4(1.0f),
                                                         static_cast<ImageLayout>(imageLayout_)),
                                vertices_, [](const float* f) {
                                    // The offsets follow the mesh's float order: three for
                                    // position, then two for each texture coordinate. The rotation
                                    // is not read from the mesh; UpdateDynamicVertices writes it.
                                    Vertex v;
                                    v.position = glm::make_vec3(f);
                                    v.texcoord0 = glm::make_vec2(f + 3);
                                    v.texcoord1 = glm::make_vec2(f + 5);
                                    return v;
                                });
    const bool created = CreateSpherePipeline(Layout(), TwoImages() ? DynamicVertexDoubleFisheye2TexturesRenderProgram()
                                                                    : DynamicVertexDoubleFisheyeRenderProgram());
    if (!created) return -1;
    KeepRgbPipeline();
    return 0;
}

bool DynamicVertexDoubleFisheyeRenderObject::UpdateYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time) {
    return BindYuvPlanes(planes, time, Layout(), &DynamicVertexDoubleFisheyeYuvRenderProgram);
}

void DynamicVertexDoubleFisheyeRenderObject::UpdateDynamicVertices(SequenceStabilizer& q, double time) {
    const double c = q.MapTime(time);
    const double sweep = q.GetSweepTime();
    // The mapped time is the middle of the sweep. With c = 1000 and a sweep of 20, start is 990,
    // so a vertex at texture row 0.25 uses the rotation at 995 and one at row 1 uses 1010.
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
            // The weight runs from 0 at z = -0.05 through 0.5 at z = 0 to 1 at z = 0.05, so the
            // rotation meets both outer branches without a jump. Slerp on quaternions keeps the
            // result a rotation, which blending matrix elements would not.
            v.rotation = glm::mat4_cast(glm::slerp(q.GetRotation(tB), q.GetRotation(tA), (z + 0.05f) * 10.0f));
        }
    }
    UploadVertices(gfx(), drawState_, vertices_);
}

int DynamicVertexDoubleFisheyeRenderObject::Render(Oryol::Camera* camera) {
    RefreshVertices(frameTime_);
    // No stabiliser rotation appears here because the vertices already carry it; multiplying it in
    // would apply it twice.
    mvp_ = CameraMvp(camera) * orientation_;
    const glm::vec4 fs = GetFSParams();
    DrawSphere(&mvp_, fs);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
