#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::glRenderer
    @brief turns the graphics module's calls into OpenGL 3.3 calls

    Keeps a cache of every fixed-function state, binding and vertex
    attribute and calls GL only when a requested value differs from the
    cached one, so applying the same draw state twice costs no GL call.
    Render thread only, with the module's context current.
*/
#include <cstdint>
#include "Gfx/GfxSetup.h"
#include "Gfx/GfxTypes.h"
#include "Gfx/private/gfxPointers.h"
#include "Gfx/private/gl/glVertexAttr.h"

namespace Oryol {
namespace _priv {

class glRenderer {
public:
    glRenderer();
    ~glRenderer();
    glRenderer(const glRenderer&) = delete;
    glRenderer& operator=(const glRenderer&) = delete;

    void setup(const GfxSetup& setup, const gfxPointers& ptrs);
    void discard();
    bool IsValid() const { return this->valid; }

    /// default GL state and empty caches (after GL calls made outside the renderer)
    void resetStateCache();

    /// begin a pass into a render pass, or into the default framebuffer with null
    void beginPass(renderPass* pass, const PassAction* action);
    /// end the pass: multisample resolve, default framebuffer bound again
    void endPass();
    void applyViewPort(int x, int y, int width, int height, bool originTopLeft);
    void applyScissorRect(int x, int y, int width, int height, bool originTopLeft);
    /// a null pipeline, no mesh, or a null mesh cancels the draw state
    void applyDrawState(pipeline* pip, mesh** meshes, int numMeshes);
    /// a null texture cancels the draw state
    void applyTextures(ShaderStage::Code stage, texture** textures, int numTextures);
    void draw(int baseElement, int numElements, int numCopies);
    void updateVertices(mesh* msh, const void* data, int numBytes);
    void updateIndices(mesh* msh, const void* data, int numBytes);
    void updateTexture(texture* tex, const void* data, const ImageDataAttrs& attrs);
    /// read pixels of a pass's colour attachment, or of the default framebuffer with null
    void readPixels(int x, int y, int width, int height, PixelFormat::Code format, void* dst, renderPass* pass,
                    int colorAttachmentIndex);
    /// copy a rectangle between passes (null: the default framebuffer, not both)
    void blit(int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1, renderPass* srcPass,
              renderPass* dstPass);
    void commitFrame();
    /// frames committed so far
    int32_t committedFrames() const { return this->frameIndex; }

    /// attributes of the framebuffer of the current pass
    const DisplayAttrs& renderPassAttrs() const { return this->rpAttrs; }
    /// the applied pipeline, null when draws are skipped
    pipeline* currentPipeline() const { return this->curPipeline; }
    /// the first mesh of the applied draw state
    mesh* currentPrimaryMesh() const { return this->curPrimaryMesh; }

    // used by the resource factory around its own GL calls
    void invalidateMeshState();
    void invalidateShaderState();
    void invalidateTextureState();
    /// use a program through the cache
    void useProgram(uint32_t glProg);
    /// bind an array or element-array buffer through the cache
    void bindVertexBuffer(uint32_t glBuffer);
    void bindIndexBuffer(uint32_t glBuffer);
    /// select a unit and bind a texture there through the cache
    void bindTexture(int unit, uint32_t glTarget, uint32_t glTexture);

private:
    struct rect {
        int32_t x = 0, y = 0, w = 0, h = 0;
        bool operator==(const rect& r) const { return x == r.x && y == r.y && w == r.w && h == r.h; }
        bool operator!=(const rect& r) const { return !(*this == r); }
    };
    /// a rectangle of the current pass in GL's bottom-up coordinates
    rect passRect(int x, int y, int width, int height, bool originTopLeft) const;
    void setupDepthStencilState();
    void setupBlendState();
    void setupRasterizerState();
    void applyDepthStencilState(const DepthStencilState& dss);
    void applyStencilFace(uint32_t glFace, const StencilState& state, const StencilState& cur, const DepthStencilState& dss);
    void applyBlendState(const BlendState& bs);
    void applyBlendColor(const float color[4]);
    void applyRasterizerState(const RasterizerState& rs);
    void applyVertexAttrs(const pipeline* pip, mesh** meshes);
    void updateBuffer(mesh* msh, int bufIndex, const void* data, int numBytes);
    /// scissor test off through the cache (before clears, resolves and blits)
    void disableScissorTest();
    /// the current framebuffer binding (to restore it)
    static int32_t framebufferBinding();

    bool valid = false;
    gfxPointers pointers;
    uint32_t globalVAO = 0;
    int32_t frameIndex = 0;
    bool rpValid = false;
    DisplayAttrs rpAttrs;
    GfxSetup gfxSetup;
    renderPass* curRenderPass = nullptr;
    pipeline* curPipeline = nullptr;
    mesh* curPrimaryMesh = nullptr;

    BlendState blendState;
    DepthStencilState depthStencilState;
    RasterizerState rasterizerState;
    rect scissor;
    rect viewport;
    float blendColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint32_t program = 0;
    static constexpr int MaxTextureUnits = 16;
    uint32_t texCache[MaxTextureUnits] = {};
    glVertexAttr glAttrs[VertexAttr::NumVertexAttrs];
    uint32_t glAttrVBs[VertexAttr::NumVertexAttrs] = {};
};

} // namespace _priv
} // namespace Oryol
