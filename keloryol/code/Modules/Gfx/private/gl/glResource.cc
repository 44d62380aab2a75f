//------------------------------------------------------------------------------
//  glResource.cc
//------------------------------------------------------------------------------
#include "Gfx/private/gl/glResource.h"

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
void
glMesh::clearGL() {
    // Assigning a freshly built struct takes every value from the initialisers in the header, so a
    // member added there with an initialiser is cleared here too.
    this->vertexBufferAttrs = vertexBufferAttrsT();
    this->indexBufferAttrs = indexBufferAttrsT();
    this->numPrimGroups = 0;
    // The whole array is reset, not just the first numPrimGroups entries, so no old group shows up
    // when a later mesh uses more of them.
    for (auto& group : this->primGroups) {
        group = PrimitiveGroup();
    }
    // Only the stored names go to zero. No GL call is made, so owned buffers must be deleted
    // before this runs.
    for (auto& buf : this->buffers) {
        buf = buffer();
    }
    this->Setup = MeshSetup();
}

//------------------------------------------------------------------------------
void
glTexture::clearGL() {
    this->textureAttrs = textureAttrsT();
    // Whoever deletes the textures has to read this flag before the clear, because false marks the
    // names as owned.
    this->nativeHandles = false;
    this->glTarget = 0;
    this->glDepthRenderbuffer = 0;
    this->glMSAARenderbuffer = 0;
    this->updateFrameIndex = -1;
    this->numSlots = 1;
    this->activeSlot = 0;
    this->glTextures[0] = this->glTextures[1] = 0;
    this->Setup = TextureSetup();
}

//------------------------------------------------------------------------------
void
glShader::clearMappings() {
    for (auto& stage : this->uniformBlockMappings) {
        for (auto& loc : stage) {
            // Zero is a valid uniform location and texture unit, hence -1.
            loc = -1;
        }
    }
    for (auto& unit : this->textureMappings) {
        unit = -1;
    }
}

void
glShader::clearGL() {
    this->glProgram = 0;
    this->clearMappings();
    this->Setup = ShaderSetup();
}

int
glShader::textureMappingIndex(ShaderStage::Code stage, int bindSlot) {
    if ((ShaderStage::VS == stage) && (bindSlot >= 0) && (bindSlot < GfxConfig::MaxNumVertexTextures)) {
        return bindSlot;
    }
    if ((ShaderStage::FS == stage) && (bindSlot >= 0) && (bindSlot < GfxConfig::MaxNumFragmentTextures)) {
        // Fragment slots follow the vertex slots: with four vertex slots, fragment slot 2 gives 4
        // + 2 = 6.
        return GfxConfig::MaxNumVertexTextures + bindSlot;
    }
    return -1;
}

//------------------------------------------------------------------------------
void
glPipeline::clearGL() {
    this->shader = nullptr;
    for (int i = 0; i < VertexAttr::NumVertexAttrs; i++) {
        this->glAttrs[i] = glVertexAttr();
        // A default attribute has index 0, so each one gets its own location back.
        this->glAttrs[i].index = uint8_t(i);
    }
    this->glPrimType = 0;
    this->Setup = PipelineSetup();
}

//------------------------------------------------------------------------------
void
glRenderPass::clearGL() {
    for (int i = 0; i < GfxConfig::MaxNumColorAttachments; i++) {
        this->colorTextures[i] = nullptr;
        this->glMSAAResolveFramebuffers[i] = 0;
    }
    this->depthStencilTexture = nullptr;
    this->glFramebuffer = 0;
    this->Setup = PassSetup();
}

} // namespace _priv
} // namespace Oryol
