/*
 * Draws one lens on a sphere whose vertices each carry their own stabiliser rotation. Setup builds
 * the mesh and keeps a CPU copy of the vertices; UpdateDynamicVertices rewrites only the rotations
 * in that copy and uploads it whole. Render refreshes the vertices for the bound frame's time
 * before it draws with the camera's matrix.
 */
#include "RenderObject/DynamicVertexSingleFisheyeRenderObject.h"

#include <glm/gtc/type_ptr.hpp>

#include "ColorConvert/RenderObjectPrograms.h"
#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Util/GeometryBuilder.h"

namespace kelrender {

DynamicVertexSingleFisheyeRenderObject::DynamicVertexSingleFisheyeRenderObject(float radius, int slices, int stacks,
                                                                               const FisheyeImageModel& lens,
                                                                               const glm::mat4& lensInput,
                                                                               const std::string& name)
    : SingleFisheyeObject(lens, lensInput, name), radius_(radius), slices_(slices), stacks_(stacks) {}

const Oryol::VertexLayout& DynamicVertexSingleFisheyeRenderObject::Layout() {
    static const Oryol::VertexLayout layout = DynamicSphereLayout(1);
    return layout;
}

int DynamicVertexSingleFisheyeRenderObject::Setup() {
    drawState_.Mesh[0] = CreateDynamicSphereMesh(
        gfx(), BuildSingleFisheyeSphere(radius_, slices_, stacks_, Layout(), lens_, glm::mat4(1.0f)), vertices_,
        [](const float* f) {
            Vertex v;
            // Of the built vertex, floats 0 to 2 are the position, and 3 and 4 the lens
            // coordinate.
            v.position = glm::make_vec3(f);
            v.texcoord0 = glm::make_vec2(f + 3);
            return v;
        });
    if (!CreateSpherePipeline(Layout(), DynamicVertexSingleFisheyeRenderProgram())) return -1;
    fsParams_ = SingleLensFSParams();
    return 0;
}

void DynamicVertexSingleFisheyeRenderObject::UpdateDynamicVertices(SequenceStabilizer& q, double time) {
    const double c = q.MapTime(time);
    const double sweep = q.GetSweepTime();
    for (Vertex& v : vertices_) {
        // The vertical texture coordinate stands for the sensor row. With c = 10 and a sweep of
        // 0.02, a vertex at 0 takes the rotation of 9.99, one at 0.5 that of 10 and one at 1 that
        // of 10.01.
        v.rotation = InView(q.GetRotationMatrix(c - sweep * 0.5 + double(v.texcoord0.y) * sweep));
    }
    UploadVertices(gfx(), drawState_, vertices_);
}

int DynamicVertexSingleFisheyeRenderObject::Render(Oryol::Camera* camera) {
    RefreshVertices(frameTime_);
    mvp_ = CameraMvp(camera);
    DrawStitch(gfx(), drawState_, &mvp_, kMatrixVSParam, &fsParams_, kSingleLensFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
