/*
 * Binds a converter to a graphics context and draws its quad. SetAppContext calls the subclass's
 * Setup, which uses BuildQuad to fill the draw state and both matrices; Convert then submits them.
 * SetAppContext must therefore come before Convert, and input textures must be set before the
 * draw.
 */
#include "ColorConvert/ColorConverter.h"

#include <glm/gtc/matrix_transform.hpp>

#include "ColorConvert/ColorConvertConstants.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Gfx/Gfx.h"

namespace kelrender {

ColorConverter::ColorConverter(int32_t srcFormat, int32_t srcColorSpace, int32_t dstFormat, int32_t dstColorSpace,
                               bool flipVertically, int32_t textureRect)
    : srcFormat_(srcFormat),
      srcColorSpace_(srcColorSpace),
      dstFormat_(dstFormat),
      dstColorSpace_(dstColorSpace),
      flipVertically_(flipVertically),
      textureRect_(textureRect) {}

// The context is held by raw pointer, so a bound converter must be destroyed before its context.
ColorConverter::~ColorConverter() {
    if (label_.IsValid() && appContext_ != nullptr) GetGfx()->DestroyResources(label_);
}

Oryol::Gfx* ColorConverter::GetGfx() const {
    o_assert(this->appContext_);
    return appContext_->GetGfx();
}

void ColorConverter::SetAppContext(Oryol::AppContext* context) {
    // On rebinding, the old resources must be released while appContext_ still points to the
    // context that made them.
    if (label_.IsValid() && appContext_ != nullptr) GetGfx()->DestroyResources(label_);
    appContext_ = context;
    Oryol::Gfx* gfx = GetGfx();
    // What Setup creates between push and pop carries this label, so a single DestroyResources
    // call can release it all.
    gfx->PushResourceLabel();
    Setup();
    label_ = gfx->PopResourceLabel();
}

void ColorConverter::BuildQuad(const Oryol::ShaderSetup& program, Oryol::Usage::Code usage, bool videoRange) {
    Oryol::Gfx* gfx = GetGfx();
    colorMatrix_ = YuvToRgbMatrix(srcColorSpace_, videoRange);
    vertexMatrix_ = flipVertically_ ? glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f)) : glm::mat4(1.0f);

    Oryol::MeshSetup mesh = Oryol::MeshSetup::FromData(usage);
    mesh.NumVertices = 4;
    // Positions have two floats here but are vec4 in the shader; OpenGL fills in z = 0 and w = 1.
    mesh.Layout.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float2)
        .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2);
    mesh.AddPrimitiveGroup(Oryol::PrimitiveGroup(0, 4));
    mesh.VertexDataOffset = 0;
    const Oryol::Id meshId = gfx->CreateMesh(mesh, kQuadStripVertices.data(), int(sizeof(kQuadStripVertices)));

    const Oryol::Id shader = gfx->CreateShader(program);
    Oryol::PipelineSetup pipeline = Oryol::PipelineSetup::FromLayoutAndShader(mesh.Layout, shader);
    pipeline.PrimType = Oryol::PrimitiveType::TriangleStrip;
    drawState_.Pipeline = gfx->CreatePipeline(pipeline);
    drawState_.Mesh[0] = meshId;
}

void ColorConverter::Convert() {
    Oryol::Gfx* gfx = GetGfx();
    // The draw state comes first because the uniform blocks go to the program it binds.
    gfx->ApplyDrawState(drawState_);
    gfx->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, kMatrixBlockLayout, &vertexMatrix_[0][0], int(sizeof(glm::mat4)));
    gfx->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, kMatrixBlockLayout, &colorMatrix_[0][0], int(sizeof(glm::mat4)));
    gfx->Draw(0);
}

}  // namespace kelrender
