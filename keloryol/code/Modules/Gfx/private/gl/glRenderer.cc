//------------------------------------------------------------------------------
//  glRenderer.cc
//------------------------------------------------------------------------------
#include "Gfx/private/gl/glRenderer.h"
#include "Gfx/private/gl/glLoader.h"
#include "Gfx/private/gl/glCaps.h"
#include "Gfx/private/gl/glTypes.h"
#include "Gfx/private/displayMgr.h"
#include "Gfx/private/resource.h"
#include "Core/Assertion.h"
#include "Core/Log.h"

namespace Oryol {
namespace _priv {

namespace {
void
enableCap(GLenum cap, bool enable) {
    if (enable) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}
} // anonymous namespace

//------------------------------------------------------------------------------
glRenderer::glRenderer() {
    for (int i = 0; i < VertexAttr::NumVertexAttrs; i++) {
        this->glAttrs[i].index = uint8_t(i);
    }
}

//------------------------------------------------------------------------------
glRenderer::~glRenderer() {
    o_assert_dbg(!this->valid);
}

//------------------------------------------------------------------------------
void
glRenderer::setup(const GfxSetup& setup, const gfxPointers& ptrs) {
    o_assert_dbg(!this->valid);
    this->valid = true;
    this->pointers = ptrs;
    this->gfxSetup = setup;
    this->frameIndex = 0;
    if (!glCaps::IsFlavour(glCaps::GLES2)) {
        glGenVertexArrays(1, &this->globalVAO);
        glBindVertexArray(this->globalVAO);
    }
    glEnable(GL_PROGRAM_POINT_SIZE);
    this->setupDepthStencilState();
    this->setupBlendState();
    this->setupRasterizerState();
    this->invalidateMeshState();
}

//------------------------------------------------------------------------------
void
glRenderer::discard() {
    o_assert_dbg(this->valid);
    this->invalidateMeshState();
    this->invalidateShaderState();
    this->invalidateTextureState();
    this->curRenderPass = nullptr;
    this->curPipeline = nullptr;
    this->curPrimaryMesh = nullptr;
    this->rpValid = false;
    if (!glCaps::IsFlavour(glCaps::GLES2) && this->globalVAO) {
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &this->globalVAO);
        this->globalVAO = 0;
    }
    this->pointers = gfxPointers();
    this->valid = false;
}

//------------------------------------------------------------------------------
void
glRenderer::resetStateCache() {
    o_assert_dbg(this->valid);
    this->setupDepthStencilState();
    this->setupBlendState();
    this->setupRasterizerState();
    this->invalidateMeshState();
    this->invalidateShaderState();
    this->invalidateTextureState();
}

//------------------------------------------------------------------------------
void
glRenderer::setupDepthStencilState() {
    this->depthStencilState = DepthStencilState();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFFFFFFFF);
}

//------------------------------------------------------------------------------
void
glRenderer::setupBlendState() {
    this->blendState = BlendState();
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (float& c : this->blendColor) {
        c = 1.0f;
    }
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
}

//------------------------------------------------------------------------------
void
glRenderer::setupRasterizerState() {
    this->rasterizerState = RasterizerState();
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DITHER);
    glEnable(GL_MULTISAMPLE);
}

//------------------------------------------------------------------------------
void
glRenderer::invalidateMeshState() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    this->vertexBuffer = 0;
    this->indexBuffer = 0;
    for (int i = 0; i < VertexAttr::NumVertexAttrs; i++) {
        if (this->glAttrs[i].enabled) {
            glDisableVertexAttribArray(GLuint(i));
        }
        this->glAttrs[i] = glVertexAttr();
        this->glAttrs[i].index = uint8_t(i);
        this->glAttrVBs[i] = 0;
    }
}

//------------------------------------------------------------------------------
void
glRenderer::invalidateShaderState() {
    glUseProgram(0);
    this->program = 0;
}

//------------------------------------------------------------------------------
void
glRenderer::invalidateTextureState() {
    for (uint32_t& name : this->texCache) {
        name = 0;
    }
}

//------------------------------------------------------------------------------
void
glRenderer::useProgram(uint32_t glProg) {
    if (glProg != this->program) {
        this->program = glProg;
        glUseProgram(glProg);
    }
}

//------------------------------------------------------------------------------
void
glRenderer::bindVertexBuffer(uint32_t glBuffer) {
    if (glBuffer != this->vertexBuffer) {
        this->vertexBuffer = glBuffer;
        glBindBuffer(GL_ARRAY_BUFFER, glBuffer);
    }
}

void
glRenderer::bindIndexBuffer(uint32_t glBuffer) {
    if (glBuffer != this->indexBuffer) {
        this->indexBuffer = glBuffer;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glBuffer);
    }
}

//------------------------------------------------------------------------------
void
glRenderer::bindTexture(int unit, uint32_t glTarget, uint32_t glTexture) {
    o_assert_range(unit, MaxTextureUnits);
    if (glTexture != this->texCache[unit]) {
        this->texCache[unit] = glTexture;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(glTarget, glTexture);
    }
}

//------------------------------------------------------------------------------
void
glRenderer::disableScissorTest() {
    // clears and framebuffer blits honour the scissor test
    if (this->rasterizerState.ScissorTestEnabled) {
        this->rasterizerState.ScissorTestEnabled = false;
        glDisable(GL_SCISSOR_TEST);
    }
}

//------------------------------------------------------------------------------
int32_t
glRenderer::framebufferBinding() {
    GLint fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    return fb;
}

//------------------------------------------------------------------------------
void
glRenderer::beginPass(renderPass* pass, const PassAction* action) {
    o_assert_dbg(this->valid);
    o_assert_dbg(action);
    const bool gles2 = glCaps::IsFlavour(glCaps::GLES2);
    if (pass) {
        o_assert_dbg(pass->colorTextures[0]);
        const auto& texAttrs = pass->colorTextures[0]->textureAttrs;
        DisplayAttrs attrs;
        attrs.WindowWidth = attrs.FramebufferWidth = texAttrs.Width;
        attrs.WindowHeight = attrs.FramebufferHeight = texAttrs.Height;
        attrs.WindowPosX = attrs.WindowPosY = 0;
        attrs.ColorPixelFormat = texAttrs.ColorFormat;
        attrs.DepthPixelFormat = texAttrs.DepthFormat;
        attrs.SampleCount = texAttrs.SampleCount;
        attrs.DevicePixelRatio = 1.0;
        attrs.Windowed = false;
        attrs.SwapInterval = 1;
        this->rpAttrs = attrs;
        glBindFramebuffer(GL_FRAMEBUFFER, pass->glFramebuffer);
        if (!gles2) {
            GLenum drawBuffers[GfxConfig::MaxNumColorAttachments];
            int num = 0;
            while ((num < GfxConfig::MaxNumColorAttachments) && pass->colorTextures[num]) {
                drawBuffers[num] = GL_COLOR_ATTACHMENT0 + num;
                num++;
            }
            glDrawBuffers(num, drawBuffers);
        }
    } else {
        this->rpAttrs = this->pointers.displayMgr->GetDisplayAttrs();
        this->pointers.displayMgr->glBindDefaultFramebuffer();
    }
    this->curRenderPass = pass;
    this->rpValid = true;

    rect full;
    full.w = this->rpAttrs.FramebufferWidth;
    full.h = this->rpAttrs.FramebufferHeight;
    if (full != this->viewport) {
        this->viewport = full;
        glViewport(0, 0, full.w, full.h);
    }

    // clears must reach every pixel and channel
    this->disableScissorTest();
    if (PixelChannel::RGBA != this->blendState.ColorWriteMask) {
        this->blendState.ColorWriteMask = PixelChannel::RGBA;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (!this->depthStencilState.DepthWriteEnabled) {
        this->depthStencilState.DepthWriteEnabled = true;
        glDepthMask(GL_TRUE);
    }
    if (0xFF != this->depthStencilState.StencilWriteMask) {
        this->depthStencilState.StencilWriteMask = 0xFF;
        glStencilMask(0xFF);
    }

    if (pass && !gles2) {
        for (int i = 0; i < GfxConfig::MaxNumColorAttachments; i++) {
            if (pass->colorTextures[i] && (action->Flags & (PassAction::ClearC0 << i))) {
                glClearBufferfv(GL_COLOR, i, &action->Color[i][0]);
            }
        }
        if (pass->depthStencilTexture && (action->Flags & PassAction::ClearDS)) {
            glClearBufferfi(GL_DEPTH_STENCIL, 0, action->Depth, action->Stencil);
        }
    } else {
        GLbitfield clearMask = 0;
        if (action->Flags & PassAction::ClearC0) {
            clearMask |= GL_COLOR_BUFFER_BIT;
            const glm::vec4& c = action->Color[0];
            glClearColor(c.x, c.y, c.z, c.w);
        }
        if (action->Flags & PassAction::ClearDS) {
            clearMask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
            glClearDepth(action->Depth);
            glClearStencil(action->Stencil);
        }
        if (0 != clearMask) {
            glClear(clearMask);
        }
    }
}

//------------------------------------------------------------------------------
void
glRenderer::endPass() {
    o_assert_dbg(this->valid);
    renderPass* pass = this->curRenderPass;
    if (pass && !glCaps::IsFlavour(glCaps::GLES2) && pass->colorTextures[0] && pass->colorTextures[0]->glMSAARenderbuffer) {
        const int w = pass->colorTextures[0]->textureAttrs.Width;
        const int h = pass->colorTextures[0]->textureAttrs.Height;
        this->disableScissorTest();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, pass->glFramebuffer);
        for (int i = 0; (i < GfxConfig::MaxNumColorAttachments) && pass->colorTextures[i]; i++) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, pass->glMSAAResolveFramebuffers[i]);
            glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
            const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
            glDrawBuffers(1, &drawBuffer);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    this->pointers.displayMgr->glBindDefaultFramebuffer();
    this->curRenderPass = nullptr;
    this->rpValid = false;
}

//------------------------------------------------------------------------------
glRenderer::rect
glRenderer::passRect(int x, int y, int width, int height, bool originTopLeft) const {
    rect r;
    r.x = x;
    r.y = originTopLeft ? (this->rpAttrs.FramebufferHeight - (y + height)) : y;
    r.w = width;
    r.h = height;
    return r;
}

//------------------------------------------------------------------------------
void
glRenderer::applyViewPort(int x, int y, int width, int height, bool originTopLeft) {
    o_assert_dbg(this->valid);
    const rect r = this->passRect(x, y, width, height, originTopLeft);
    if (r != this->viewport) {
        this->viewport = r;
        glViewport(r.x, r.y, r.w, r.h);
    }
}

//------------------------------------------------------------------------------
void
glRenderer::applyScissorRect(int x, int y, int width, int height, bool originTopLeft) {
    o_assert_dbg(this->valid);
    const rect r = this->passRect(x, y, width, height, originTopLeft);
    if (r != this->scissor) {
        this->scissor = r;
        glScissor(r.x, r.y, r.w, r.h);
    }
}

//------------------------------------------------------------------------------
void
glRenderer::applyStencilFace(uint32_t glFace, const StencilState& state, const StencilState& cur, const DepthStencilState& dss) {
    const DepthStencilState& cache = this->depthStencilState;
    if ((state.CmpFunc != cur.CmpFunc) || (dss.StencilReadMask != cache.StencilReadMask) ||
        (dss.StencilRef != cache.StencilRef)) {
        glStencilFuncSeparate(glFace, glTypes::compareFuncTable[state.CmpFunc], dss.StencilRef, dss.StencilReadMask);
    }
    if ((state.FailOp != cur.FailOp) || (state.DepthFailOp != cur.DepthFailOp) || (state.PassOp != cur.PassOp)) {
        glStencilOpSeparate(glFace, glTypes::stencilOpTable[state.FailOp], glTypes::stencilOpTable[state.DepthFailOp],
                            glTypes::stencilOpTable[state.PassOp]);
    }
    if ((dss.StencilWriteMask != cache.StencilWriteMask)) {
        glStencilMaskSeparate(glFace, dss.StencilWriteMask);
    }
}

//------------------------------------------------------------------------------
void
glRenderer::applyDepthStencilState(const DepthStencilState& dss) {
    DepthStencilState& cache = this->depthStencilState;
    if (dss == cache) {
        return;
    }
    if (dss.Hash != cache.Hash) {
        if (dss.DepthCmpFunc != cache.DepthCmpFunc) {
            glDepthFunc(glTypes::compareFuncTable[dss.DepthCmpFunc]);
        }
        if (dss.DepthWriteEnabled != cache.DepthWriteEnabled) {
            glDepthMask(dss.DepthWriteEnabled ? GL_TRUE : GL_FALSE);
        }
        if (dss.StencilEnabled != cache.StencilEnabled) {
            enableCap(GL_STENCIL_TEST, dss.StencilEnabled);
        }
    }
    // the reference and the masks live in the common word but belong to both
    // faces, so a change of them alone re-applies the faces as well
    const bool commonStencilChanged = (dss.StencilRef != cache.StencilRef) || (dss.StencilReadMask != cache.StencilReadMask) ||
                                      (dss.StencilWriteMask != cache.StencilWriteMask);
    if (commonStencilChanged || (dss.StencilFront != cache.StencilFront)) {
        this->applyStencilFace(GL_FRONT, dss.StencilFront, cache.StencilFront, dss);
    }
    if (commonStencilChanged || (dss.StencilBack != cache.StencilBack)) {
        this->applyStencilFace(GL_BACK, dss.StencilBack, cache.StencilBack, dss);
    }
    cache = dss;
}

//------------------------------------------------------------------------------
void
glRenderer::applyBlendState(const BlendState& bs) {
    BlendState& cache = this->blendState;
    if (bs == cache) {
        return;
    }
    if (bs.BlendEnabled != cache.BlendEnabled) {
        enableCap(GL_BLEND, bs.BlendEnabled);
    }
    if ((bs.SrcFactorRGB != cache.SrcFactorRGB) || (bs.DstFactorRGB != cache.DstFactorRGB) ||
        (bs.SrcFactorAlpha != cache.SrcFactorAlpha) || (bs.DstFactorAlpha != cache.DstFactorAlpha)) {
        glBlendFuncSeparate(glTypes::blendFactorTable[bs.SrcFactorRGB], glTypes::blendFactorTable[bs.DstFactorRGB],
                            glTypes::blendFactorTable[bs.SrcFactorAlpha], glTypes::blendFactorTable[bs.DstFactorAlpha]);
    }
    if ((bs.OpRGB != cache.OpRGB) || (bs.OpAlpha != cache.OpAlpha)) {
        glBlendEquationSeparate(glTypes::blendOpTable[bs.OpRGB], glTypes::blendOpTable[bs.OpAlpha]);
    }
    if (bs.ColorWriteMask != cache.ColorWriteMask) {
        glColorMask((bs.ColorWriteMask & PixelChannel::Red) ? GL_TRUE : GL_FALSE,
                    (bs.ColorWriteMask & PixelChannel::Green) ? GL_TRUE : GL_FALSE,
                    (bs.ColorWriteMask & PixelChannel::Blue) ? GL_TRUE : GL_FALSE,
                    (bs.ColorWriteMask & PixelChannel::Alpha) ? GL_TRUE : GL_FALSE);
    }
    cache = bs;
}

//------------------------------------------------------------------------------
void
glRenderer::applyBlendColor(const float color[4]) {
    bool differs = false;
    for (int i = 0; i < 4; i++) {
        // an unordered compare (NaN) counts as a difference
        if (!(color[i] == this->blendColor[i])) {
            differs = true;
        }
    }
    if (differs) {
        for (int i = 0; i < 4; i++) {
            this->blendColor[i] = color[i];
        }
        glBlendColor(color[0], color[1], color[2], color[3]);
    }
}

//------------------------------------------------------------------------------
void
glRenderer::applyRasterizerState(const RasterizerState& rs) {
    RasterizerState& cache = this->rasterizerState;
    if (rs == cache) {
        return;
    }
    if (rs.CullFaceEnabled != cache.CullFaceEnabled) {
        enableCap(GL_CULL_FACE, rs.CullFaceEnabled);
    }
    if (rs.CullFace != cache.CullFace) {
        glCullFace(glTypes::cullFaceTable[rs.CullFace]);
    }
    if (rs.ScissorTestEnabled != cache.ScissorTestEnabled) {
        enableCap(GL_SCISSOR_TEST, rs.ScissorTestEnabled);
    }
    if (rs.DitherEnabled != cache.DitherEnabled) {
        enableCap(GL_DITHER, rs.DitherEnabled);
    }
    if (rs.SampleCount != cache.SampleCount) {
        enableCap(GL_MULTISAMPLE, rs.SampleCount > 1);
    }
    cache = rs;
}

//------------------------------------------------------------------------------
void
glRenderer::applyVertexAttrs(const pipeline* pip, mesh** meshes) {
    for (int loc = 0; loc < VertexAttr::NumVertexAttrs; loc++) {
        const glVertexAttr& attr = pip->glAttrs[loc];
        glVertexAttr& cur = this->glAttrs[loc];
        const mesh* msh = meshes[attr.vbIndex];
        const auto& vbuf = msh->buffers[mesh::vb];
        const uint32_t glBuffer = vbuf.glBuffers[vbuf.activeSlot];
        if ((glBuffer != this->glAttrVBs[loc]) || (attr != cur)) {
            if (attr.enabled) {
                this->glAttrVBs[loc] = glBuffer;
                this->bindVertexBuffer(glBuffer);
                glVertexAttribPointer(attr.index, attr.size, attr.type, attr.normalized, attr.stride,
                                      reinterpret_cast<const GLvoid*>(intptr_t(attr.offset)));
                if (!cur.enabled) {
                    glEnableVertexAttribArray(attr.index);
                }
            } else if (cur.enabled) {
                glDisableVertexAttribArray(attr.index);
            }
            if (attr.divisor != cur.divisor) {
                glCaps::VertexAttribDivisor(attr.index, attr.divisor);
            }
            cur = attr;
        }
    }
}

//------------------------------------------------------------------------------
void
glRenderer::applyDrawState(pipeline* pip, mesh** meshes, int numMeshes) {
    o_assert_dbg(this->valid);
    o_assert_dbg((numMeshes >= 0) && (numMeshes <= GfxConfig::MaxNumInputMeshes));
    // a missing pipeline or mesh cancels the draw state: nothing is drawn
    // until a complete one is applied
    bool complete = (nullptr != pip) && (numMeshes > 0);
    for (int i = 0; complete && (i < numMeshes); i++) {
        complete = nullptr != meshes[i];
    }
    for (int loc = 0; complete && (loc < VertexAttr::NumVertexAttrs); loc++) {
        const glVertexAttr& attr = pip->glAttrs[loc];
        complete = !attr.enabled || (attr.vbIndex < numMeshes);
    }
    if (!complete) {
        this->curPipeline = nullptr;
        return;
    }
    this->curPipeline = pip;

    const PipelineSetup& setup = pip->Setup;
    this->applyDepthStencilState(setup.DepthStencilState);
    this->applyBlendState(setup.BlendState);
    const float color[4] = {setup.BlendColor.x, setup.BlendColor.y, setup.BlendColor.z, setup.BlendColor.w};
    this->applyBlendColor(color);
    this->applyRasterizerState(setup.RasterizerState);
    this->useProgram(pip->shader ? pip->shader->glProgram : 0);

    this->curPrimaryMesh = meshes[0];
    const auto& ibuf = meshes[0]->buffers[mesh::ib];
    this->bindIndexBuffer(ibuf.glBuffers[ibuf.activeSlot]);
    this->applyVertexAttrs(pip, meshes);
}

//------------------------------------------------------------------------------
void
glRenderer::applyTextures(ShaderStage::Code stage, texture** textures, int numTextures) {
    o_assert_dbg(this->valid);
    if (nullptr == this->curPipeline) {
        return;
    }
    for (int i = 0; i < numTextures; i++) {
        if (nullptr == textures[i]) {
            this->curPipeline = nullptr;
            return;
        }
    }
    const shader* shd = this->curPipeline->shader;
    if (nullptr == shd) {
        return;
    }
    for (int i = 0; i < numTextures; i++) {
        const int mapIndex = glShader::textureMappingIndex(stage, i);
        const int unit = (mapIndex >= 0) ? shd->textureMappings[mapIndex] : -1;
        if (unit >= 0) {
            const texture* tex = textures[i];
            this->bindTexture(unit, tex->glTarget, tex->glTextures[tex->activeSlot]);
        }
    }
}

//------------------------------------------------------------------------------
void
glRenderer::draw(int baseElement, int numElements, int numCopies) {
    o_assert_dbg(this->valid);
    if (nullptr == this->curPipeline) {
        return;
    }
    const mesh* msh = this->curPrimaryMesh;
    const GLenum primType = this->curPipeline->glPrimType;
    const IndexType::Code indexType = msh->indexBufferAttrs.Type;
    if (IndexType::None != indexType) {
        const intptr_t offset = intptr_t(baseElement) * IndexType::ByteSize(indexType);
        const GLenum glIndexType = glTypes::asGLIndexType(indexType);
        if (1 == numCopies) {
            glDrawElements(primType, numElements, glIndexType, reinterpret_cast<const GLvoid*>(offset));
        } else {
            glCaps::DrawElementsCopies(primType, numElements, glIndexType, offset, numCopies);
        }
    } else {
        if (1 == numCopies) {
            glDrawArrays(primType, baseElement, numElements);
        } else {
            glCaps::DrawArraysCopies(primType, baseElement, numElements, numCopies);
        }
    }
}

//------------------------------------------------------------------------------
void
glRenderer::updateBuffer(mesh* msh, int bufIndex, const void* data, int numBytes) {
    auto& buf = msh->buffers[bufIndex];
    o_assert2(buf.updateFrameIndex != this->frameIndex, "Only one data update allowed per buffer and frame!\n");
    buf.activeSlot = uint8_t((buf.activeSlot + 1) % buf.numSlots);
    buf.updateFrameIndex = this->frameIndex;
    const uint32_t glBuffer = buf.glBuffers[buf.activeSlot];
    GLenum target;
    if (mesh::vb == bufIndex) {
        target = GL_ARRAY_BUFFER;
        this->bindVertexBuffer(glBuffer);
    } else {
        target = GL_ELEMENT_ARRAY_BUFFER;
        this->bindIndexBuffer(glBuffer);
    }
    glBufferSubData(target, 0, numBytes, data);
}

void
glRenderer::updateVertices(mesh* msh, const void* data, int numBytes) {
    o_assert_dbg(this->valid && msh);
    this->updateBuffer(msh, mesh::vb, data, numBytes);
}

void
glRenderer::updateIndices(mesh* msh, const void* data, int numBytes) {
    o_assert_dbg(this->valid && msh);
    this->updateBuffer(msh, mesh::ib, data, numBytes);
}

//------------------------------------------------------------------------------
void
glRenderer::updateTexture(texture* tex, const void* data, const ImageDataAttrs& attrs) {
    o_assert_dbg(this->valid && tex);
    o_assert2(tex->updateFrameIndex != this->frameIndex, "Only one data update allowed per texture and frame!\n");
    tex->activeSlot = uint8_t((tex->activeSlot + 1) % tex->numSlots);
    tex->updateFrameIndex = this->frameIndex;
    this->bindTexture(0, tex->glTarget, tex->glTextures[tex->activeSlot]);
    const PixelFormat::Code fmt = tex->textureAttrs.ColorFormat;
    const GLenum glFormat = glTypes::asGLTexImageFormat(fmt);
    const GLenum glType = glTypes::asGLTexImageType(fmt);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (int i = 0; (i < attrs.NumMipMaps) && (i < GfxConfig::MaxNumTextureMipMaps); i++) {
        int w = tex->textureAttrs.Width >> i;
        int h = tex->textureAttrs.Height >> i;
        w = (w < 1) ? 1 : w;
        h = (h < 1) ? 1 : h;
        glTexSubImage2D(tex->glTarget, i, 0, 0, w, h, glFormat, glType, bytes + attrs.Offsets[0][i]);
    }
}

//------------------------------------------------------------------------------
void
glRenderer::readPixels(int x, int y, int width, int height, PixelFormat::Code format, void* dst, renderPass* pass,
                       int colorAttachmentIndex) {
    o_assert_dbg(this->valid);
    const GLint prevFramebuffer = framebufferBinding();
    if (nullptr == pass) {
        this->pointers.displayMgr->glBindDefaultFramebuffer();
    } else {
        o_assert_range(colorAttachmentIndex, GfxConfig::MaxNumColorAttachments);
        if (pass->colorTextures[0] && pass->colorTextures[0]->glMSAARenderbuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, pass->glMSAAResolveFramebuffers[colorAttachmentIndex]);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, pass->glFramebuffer);
            glReadBuffer(GL_COLOR_ATTACHMENT0 + colorAttachmentIndex);
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, glTypes::asGLTexImageFormat(format), GL_UNSIGNED_BYTE, dst);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFramebuffer));
}

//------------------------------------------------------------------------------
void
glRenderer::blit(int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1, renderPass* srcPass,
                 renderPass* dstPass) {
    o_assert_dbg(this->valid);
    o_assert(srcPass != nullptr || dstPass != nullptr);
    this->disableScissorTest();
    const GLint prevFramebuffer = framebufferBinding();
    GLint defaultFramebuffer = 0;
    if ((nullptr == srcPass) || (nullptr == dstPass)) {
        this->pointers.displayMgr->glBindDefaultFramebuffer();
        defaultFramebuffer = framebufferBinding();
    }
    GLuint readFramebuffer = GLuint(defaultFramebuffer);
    if (srcPass) {
        const bool msaa = srcPass->colorTextures[0] && srcPass->colorTextures[0]->glMSAARenderbuffer;
        readFramebuffer = msaa ? srcPass->glMSAAResolveFramebuffers[0] : srcPass->glFramebuffer;
    }
    const GLuint drawFramebuffer = dstPass ? dstPass->glFramebuffer : GLuint(defaultFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    glBlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFramebuffer));
}

//------------------------------------------------------------------------------
void
glRenderer::commitFrame() {
    o_assert_dbg(this->valid);
    this->frameIndex++;
    this->curRenderPass = nullptr;
    this->curPipeline = nullptr;
    this->curPrimaryMesh = nullptr;
    this->rpValid = false;
}

} // namespace _priv
} // namespace Oryol
