/*
 * Draws a picture at a direction of the panorama, as a curved patch or as a plane whose fragment
 * program is given the sticker's size. The constructor picks the mesh class, which supplies
 * program, geometry and uniforms, while the render object keeps the draw state, texture and
 * sticker record. Setup builds the pipeline and then loads the picture; until it succeeds, Render
 * paints nothing. The orientation is worked out again at each draw, so a new position or angle
 * needs no new GPU resource.
 */
#include "RenderObject/StickerRenderObject.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "Engine/Base/Camera.h"
#include "Gfx/Gfx.h"
#include "Media/TextureUtils/TextureUtils.h"
#include "Source/ImageAsset.h"
#include "Util/GeometryBuilder.h"
#include "Util/ShaderPrograms.h"
#include "llog/llog.h"

namespace kelrender {

namespace {

// Built on the first call and used by both meshes and the pipeline, which must agree on it: 12
// bytes of position, then 8 of texture coordinate, 20 a vertex.
const Oryol::VertexLayout& StickerLayout() {
    static const Oryol::VertexLayout layout = [] {
        Oryol::VertexLayout l;
        l.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float3)
            .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2);
        return l;
    }();
    return layout;
}

Oryol::Id CreateUnshared(Oryol::Gfx* gfx, Oryol::ShaderSetup setup) {
    setup.Locator = Oryol::Locator::NonShared();
    const Oryol::Id shader = gfx->CreateShader(setup);
    // A program that fails to compile can still come back with a valid id, so its state is checked
    // too. The invalid id returned then makes Setup fail.
    if (!shader.IsValid() || gfx->QueryResourceInfo(shader).State != Oryol::ResourceState::Valid) {
        return Oryol::Id::InvalidId();
    }
    return shader;
}

Oryol::Id CreateMeshFrom(Oryol::Gfx* gfx, const Oryol::SetupAndData<Oryol::MeshSetup>& mesh) {
    return gfx->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());
}

}  // namespace

Oryol::Id PlaneStickerMesh::CreateShader(Oryol::Gfx* gfx) { return CreateUnshared(gfx, StickerFlattenProgram()); }

// The radius is ignored, and the size does not shape the plane: it is kept for the fragment
// program and GetSize, which gives zero until this has run.
Oryol::Id PlaneStickerMesh::CreateMesh(Oryol::Gfx* gfx, float, float width, float height) {
    fsParams_ = glm::vec4(width, height, 0.0f, 0.0f);
    return CreateMeshFrom(gfx, BuildPlane(kColumns, kRows, StickerLayout(), glm::mat3(1.0f)));
}

// Equals the inverse of matrix_ * model: a direction of the picture has the render model's turn
// undone first, then the sticker's own. Turns do not commute, so the factors must keep this order.
glm::mat4 PlaneStickerMesh::InverseOrientation(const glm::mat4& model) const {
    return glm::inverse(model) * glm::inverse(matrix_);
}

// The mvp goes in without the model matrix, so the plane stays where it is wherever the sticker
// points; only the direction lookup turns.
void PlaneStickerMesh::ApplyUniforms(Oryol::Gfx* gfx, const glm::mat4& mvp, const glm::mat4& model) {
    vsParams_[0] = mvp;
    vsParams_[1] = InverseOrientation(model);
    gfx->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, kStickerFlattenVSParam.hash, vsParams_,
                           kStickerFlattenVSParam.byteSize);
    gfx->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, kStickerFlattenFSParam.hash, &fsParams_,
                           kStickerFlattenFSParam.byteSize);
}

Oryol::Id SphereStickerMesh::CreateShader(Oryol::Gfx* gfx) { return CreateUnshared(gfx, NormalProgram()); }

Oryol::Id SphereStickerMesh::CreateMesh(Oryol::Gfx* gfx, float radius, float width, float height) {
    return CreateMeshFrom(gfx, BuildSphereCap(radius, width, height, 20, 20, StickerLayout(), glm::mat4(1.0f)));
}

// Setup calls this after its shared settings and before creating the pipeline, so what is set here
// wins.
void SphereStickerMesh::ConfigPipeline(Oryol::PipelineSetup& setup) {
    setup.RasterizerState.CullFaceEnabled = true;
    setup.RasterizerState.CullFace = Oryol::Face::Front;
}

void SphereStickerMesh::ApplyUniforms(Oryol::Gfx* gfx, const glm::mat4& mvp, const glm::mat4& model) {
    vsParams_[0] = mvp * model;
    gfx->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, kNormalVSParam.hash, vsParams_, kNormalVSParam.byteSize);
}

StickerRenderObject::StickerRenderObject(float radius, const Sticker& sticker, bool sphere, const std::string& name)
    : Oryol::RenderObject(name, glm::vec3(0.0f, 1.0f, 0.0f)), radius_(radius), sticker_(sticker), sphere_(sphere) {
    if (sphere_) {
        mesh_ = std::make_unique<SphereStickerMesh>();
    } else {
        mesh_ = std::make_unique<PlaneStickerMesh>();
    }
}

StickerRenderObject::~StickerRenderObject() {
    // As the object's own label: after the graphics module's discard the texture went with it.
    if (textureLabel_) destroyResources(*textureLabel_);
}

int StickerRenderObject::Setup() {
    drawState_.Mesh[0] = mesh_->CreateMesh(gfx(), radius_, sticker_.size, sticker_.size);
    const Oryol::Id shader = mesh_->CreateShader(gfx());
    if (!shader.IsValid()) {
        LLOG(ERROR) << "sticker " << Name() << ": its program cannot be created";
        return -1;
    }
    Oryol::PipelineSetup ps = Oryol::PipelineSetup::FromLayoutAndShader(StickerLayout(), shader);
    ps.RasterizerState.SampleCount = 4;
    // The sticker lies on the very surface of the picture it is drawn after: tested against the
    // depth that surface wrote it was lost in the sphere views. Culling keeps its far side away.
    ps.DepthStencilState.DepthCmpFunc = Oryol::CompareFunc::Always;
    ps.DepthStencilState.DepthWriteEnabled = false;
    ps.BlendState.BlendEnabled = true;
    ps.BlendState.SrcFactorRGB = Oryol::BlendFactor::SrcAlpha;
    ps.BlendState.DstFactorRGB = Oryol::BlendFactor::OneMinusSrcAlpha;
    ps.BlendState.OpRGB = Oryol::BlendOperation::Add;
    // The target's alpha stays as it was while the colour mixes: a texel of alpha 0.25 adds a
    // quarter of its colour to three quarters of what is there.
    ps.BlendState.SrcFactorAlpha = Oryol::BlendFactor::Zero;
    ps.BlendState.DstFactorAlpha = Oryol::BlendFactor::One;
    ps.BlendState.OpAlpha = Oryol::BlendOperation::Add;
    ps.BlendState.DepthFormat = Oryol::PixelFormat::DEPTH;
    ps.PrimType = Oryol::PrimitiveType::Triangles;
    mesh_->ConfigPipeline(ps);
    drawState_.Pipeline = gfx()->CreatePipeline(ps);
    SetImage(sticker_.image);
    return 0;
}

void StickerRenderObject::SetImage(const std::shared_ptr<ImageAsset>& image) {
    sticker_.image = image;
    Oryol::Gfx* g = gfx();
    if (textureLabel_) {
        destroyResources(*textureLabel_);
        textureLabel_.reset();
    }
    // Cleared before the early return, or a sticker whose picture is taken away would keep the id
    // of a destroyed texture in its draw state.
    drawState_.FSTexture[0] = Oryol::Id::InvalidId();
    if (!image) return;
    Oryol::TextureSetup hint = Oryol::TextureSetup::FromPixelData2D(1, 1, 1, Oryol::PixelFormat::RGBA8);
    hint.Sampler.MinFilter = Oryol::TextureFilterMode::Linear;
    hint.Sampler.MagFilter = Oryol::TextureFilterMode::Linear;
    hint.Sampler.WrapU = Oryol::TextureWrapMode::ClampToEdge;
    hint.Sampler.WrapV = Oryol::TextureWrapMode::ClampToEdge;
    Oryol::TextureSetup made;
    // The texture gets a label of its own, so replacing the picture leaves the mesh, program and
    // pipeline in place.
    g->PushResourceLabel();
    const Oryol::Id texture = CreateTexture(appContext_, hint, *image, made, KEEP);
    textureLabel_ = g->PopResourceLabel();
    drawState_.FSTexture[0] = texture;
}

// In the sphere view the turn joins the world matrix and moves the patch. The plane has to stay
// put, so its turn goes to the mesh, where InverseOrientation applies it to directions.
void StickerRenderObject::SetMatrix(const glm::mat4& matrix) {
    if (sphere_) {
        Oryol::Object3D::SetMatrix(matrix);
    } else {
        mesh_->SetMatrix(matrix);
    }
}

glm::mat4 StickerRenderObject::ModelMatrix(const Sticker& sticker) {
    const glm::vec3 p = sticker.position;
    glm::mat4 o(1.0f);
    if (sticker.mode != 0) {
        // glm::rotation expects unit vectors, so the position must have length 1 in this mode; the
        // other branch depends just on its direction.
        o = glm::toMat4(glm::rotation(glm::vec3(0.0f, -1.0f, 0.0f), p));
    } else {
        // The unturned sticker points along -y. For position (1, 0, 0) pitch is 90 degrees, taking
        // (0, -1, 0) to (0, 0, -1), and yaw is -90 degrees, taking that on to (1, 0, 0).
        const float pitch = std::atan2(std::sqrt(p.z * p.z + p.x * p.x), -p.y);
        const float yaw = -std::atan2(p.x, -p.z);
        o = glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        o = glm::rotate(o, pitch, glm::vec3(1.0f, 0.0f, 0.0f));
    }
    // Multiplied on the right, the spin acts first, about the sticker's own axis, and so does not
    // shift where it points.
    return glm::rotate(o, sticker.angle, glm::vec3(0.0f, 1.0f, 0.0f));
}

int StickerRenderObject::Render(Oryol::Camera* camera) {
    // Nothing to paint without a picture or a program.
    if (!drawState_.Pipeline.IsValid() || !drawState_.FSTexture[0].IsValid()) return 0;
    gfx()->ApplyDrawState(drawState_);
    const glm::mat4 mvp = camera->GetProjectionMatrix() * camera->GetViewMatrix() * GetWorldMatrix();
    mesh_->ApplyUniforms(gfx(), mvp, ModelMatrix(sticker_));
    gfx()->Draw(0);
    return 0;
}

// A sphere sticker leaves pass untouched. Otherwise it is reset first, so no picture survives from
// an earlier call, and the matrices are filled even without one.
bool StickerRenderObject::TakeFlatPass(Oryol::Camera* camera, FlatStickerPass& pass) {
    if (sphere_) return false;
    const auto& mesh = static_cast<const PlaneStickerMesh&>(*mesh_);
    pass = FlatStickerPass();
    if (drawState_.Pipeline.IsValid() && drawState_.FSTexture[0].IsValid()) pass.image = sticker_.image;
    pass.mvp = camera->GetProjectionMatrix() * camera->GetViewMatrix() * GetWorldMatrix();
    pass.inverseOrientation = mesh.InverseOrientation(ModelMatrix(sticker_));
    pass.size = mesh.GetSize();
    return true;
}

}  // namespace kelrender
