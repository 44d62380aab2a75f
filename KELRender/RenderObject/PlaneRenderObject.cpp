/*
 * Draws one picture on a flat mesh, blended over what is already there. The image layout is worked
 * into the mesh once in Setup, while each frame's rotation and flip are stored by UpdateTexture
 * and turned into a matrix in Render. A new frame therefore changes uniforms and a texture, not
 * the mesh.
 */
#include "RenderObject/PlaneRenderObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include "Gfx/Gfx.h"
#include "Util/GeometryBuilder.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

// The struct is uploaded as raw bytes, so a size that differs from the program's block must stop
// the build.
static_assert(sizeof(PlaneRenderObject::VSParams) == kNormalVSParam.byteSize, "NormalProgram's vertex block");

PlaneRenderObject::PlaneRenderObject(float width, float height, uint8_t imageLayout, const std::string& name)
    : TextureRenderObject(name), width_(width), height_(height), imageLayout_(static_cast<ImageLayout>(imageLayout)) {}

const Oryol::VertexLayout& PlaneRenderObject::Layout() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const Oryol::VertexLayout layout = [] {
        Oryol::VertexLayout l;
        l.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float3)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2);
        return l;
    }();
    return layout;
}

int PlaneRenderObject::Setup() {
    const Oryol::SetupAndData<Oryol::MeshSetup> mesh = BuildPlane(2, 2, Layout(), BuildLayoutTexMatrix(imageLayout_));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());

    const Oryol::Id shader = CreateProgram(NormalProgram());
    if (!shader.IsValid()) return -1;

    Oryol::PipelineSetup ps = Oryol::PipelineSetup::FromLayoutAndShader(Layout(), shader);
    // A source alpha of 0.25 over an opaque target takes a quarter of the picture and three
    // quarters of the background. Alpha uses the same factors and comes out as 0.25 * 0.25 + 0.75
    // = 0.8125.
    ps.BlendState.BlendEnabled = true;
    ps.BlendState.SrcFactorRGB = Oryol::BlendFactor::SrcAlpha;
    ps.BlendState.DstFactorRGB = Oryol::BlendFactor::OneMinusSrcAlpha;
    ps.BlendState.SrcFactorAlpha = Oryol::BlendFactor::SrcAlpha;
    ps.BlendState.DstFactorAlpha = Oryol::BlendFactor::OneMinusSrcAlpha;
    ps.BlendState.DepthFormat = Oryol::PixelFormat::DEPTH;
    ps.DepthStencilState.DepthCmpFunc = Oryol::CompareFunc::LessEqual;
    ps.DepthStencilState.DepthWriteEnabled = true;
    ps.RasterizerState.SampleCount = 4;
    drawState_.Pipeline = gfx()->CreatePipeline(ps);
    return 0;
}

bool PlaneRenderObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) {
    drawState_.FSTexture[0] = frame->GetTextureId();
    // Flip and rotation are kept until the next frame, so repeated draws of one frame look the
    // same.
    flip_ = frame->GetFlipVertical() ? 1 : 0;
    rotation_ = static_cast<float>(frame->GetRotation());
    return true;
}

int PlaneRenderObject::Render(Oryol::Camera* camera) {
    glm::mat4 turn(1.0f);
    // Negative angles are not applied.
    if (rotation_ > 0.0f) turn = glm::rotate(turn, rotation_ * 0.017453292f, glm::vec3(0.0f, 0.0f, -1.0f));
    // The scale is multiplied on the right, so the mirror acts before the rotation. With a flip
    // and 90 degrees, corner (1, 1) goes to (1, -1) and then to (-1, -1); the other order would
    // bring it back to (1, 1).
    if (flip_ != 0) turn = glm::scale(turn, glm::vec3(1.0f, -1.0f, 1.0f));
    vsParams_.mvp = CameraMvp(camera) * turn;
    vsParams_.texMatrix = glm::mat4(1.0f);

    // Without a program there is nothing of its own to draw; the children still are.
    if (drawState_.Pipeline.IsValid()) {
        gfx()->ApplyDrawState(drawState_);
        gfx()->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, kNormalVSParam.hash, &vsParams_, kNormalVSParam.byteSize);
        gfx()->Draw(0);
    }
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
