/*
 * Draws a picture on a sphere with the same program and vertex layout as the flat plane object.
 * Setup builds the mesh and then the pipeline, UpdateTexture puts the frame's texture into the
 * shared draw state, and Render draws that state before passing the camera on to the base class.
 * Setup has to succeed before the sphere itself appears; until then Render does just the base
 * class's part.
 */
#include "RenderObject/PanoramaRenderObject.h"

#include "Gfx/Gfx.h"
#include "RenderObject/PlaneRenderObject.h"
#include "Util/GeometryBuilder.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

// The caller picks the culled face, so the same settings serve spheres seen from either side.
Oryol::PipelineSetup SpherePipeline(const Oryol::VertexLayout& layout, const Oryol::Id& shader,
                                    Oryol::Face::Code cull) {
    Oryol::PipelineSetup ps = Oryol::PipelineSetup::FromLayoutAndShader(layout, shader);
    ps.RasterizerState.CullFaceEnabled = true;
    ps.RasterizerState.CullFace = cull;
    // LessEqual lets a surface at exactly the stored depth still be drawn over it.
    ps.DepthStencilState.DepthCmpFunc = Oryol::CompareFunc::LessEqual;
    ps.DepthStencilState.DepthWriteEnabled = true;
    ps.RasterizerState.SampleCount = 4;
    ps.BlendState.DepthFormat = Oryol::PixelFormat::DEPTH;
    return ps;
}

PanoramaRenderObject::PanoramaRenderObject(float radius, int slices, int stacks, int sphereMode, uint8_t imageLayout,
                                           const std::string& name)
    : TextureRenderObject(name),
      radius_(radius),
      slices_(slices),
      stacks_(stacks),
      sphereMode_(sphereMode),
      imageLayout_(imageLayout) {}

const Oryol::VertexLayout& PanoramaRenderObject::Layout() { return PlaneRenderObject::Layout(); }

int PanoramaRenderObject::Setup() {
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh = BuildSphere(
        radius_, slices_, stacks_, Layout(), sphereMode_, static_cast<ImageLayout>(imageLayout_), glm::mat4(1.0f));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());
    const Oryol::Id shader = CreateProgram(NormalProgram());
    // A failed program leaves the mesh in place but no pipeline, which Render checks for.
    if (!shader.IsValid()) return -1;
    drawState_.Pipeline = gfx()->CreatePipeline(SpherePipeline(Layout(), shader, Oryol::Face::Back));
    return 0;
}

bool PanoramaRenderObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double) {
    // A null frame clears the texture slot, so the previous picture's texture is not kept bound.
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    return true;
}

int PanoramaRenderObject::Render(Oryol::Camera* camera) {
    // The order is fixed by the vertex block: MVP first, then the texture matrix, 64 bytes each.
    const glm::mat4 vs[2] = {CameraMvp(camera), glm::mat4(1.0f)};
    if (drawState_.Pipeline.IsValid()) {
        gfx()->ApplyDrawState(drawState_);
        gfx()->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, kNormalVSParam.hash, vs, kNormalVSParam.byteSize);
        gfx()->Draw(0);
    }
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
