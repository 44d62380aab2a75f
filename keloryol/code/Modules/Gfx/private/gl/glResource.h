#pragma once
//------------------------------------------------------------------------------
/**
    @file Gfx/private/gl/glResource.h
    @brief the GL members of the pooled resources

    The GL factory fills them, the renderer reads them. Clear() returns a
    slot to its cleared values (the pool keeps id and state handling).
*/
#include <cstdint>
#include "Gfx/GfxConfig.h"
#include "Gfx/private/gl/glVertexAttr.h"
#include "Gfx/private/resourceBase.h"

namespace Oryol {
namespace _priv {

class glShader;
class glTexture;

//------------------------------------------------------------------------------
class glMesh : public meshBase {
public:
    struct vertexBufferAttrsT {
        int NumVertices = 0;
        VertexLayout Layout;
        Usage::Code BufferUsage = Usage::InvalidUsage;
    };
    struct indexBufferAttrsT {
        int NumIndices = 0;
        IndexType::Code Type = IndexType::None;
        Usage::Code BufferUsage = Usage::InvalidUsage;
    };
    /// one vertex or index buffer, with a second slot for streamed content
    struct buffer {
        int32_t updateFrameIndex = -1;
        uint8_t numSlots = 1;
        uint8_t activeSlot = 0;
        uint32_t glBuffers[2] = {0, 0};
    };
    static constexpr int vb = 0;
    static constexpr int ib = 1;

    vertexBufferAttrsT vertexBufferAttrs;
    indexBufferAttrsT indexBufferAttrs;
    int numPrimGroups = 0;
    PrimitiveGroup primGroups[GfxConfig::MaxNumPrimGroups];
    buffer buffers[2];

    /// back to the cleared GL members and the default setup
    void clearGL();
};

//------------------------------------------------------------------------------
class glTexture : public textureBase {
public:
    struct textureAttrsT {
        Oryol::Locator Locator;
        TextureType::Code Type = TextureType::Code(-1);
        PixelFormat::Code ColorFormat = PixelFormat::InvalidPixelFormat;
        PixelFormat::Code DepthFormat = PixelFormat::InvalidPixelFormat;
        int SampleCount = 1;
        Usage::Code TextureUsage = Usage::InvalidUsage;
        int Width = 0;
        int Height = 0;
        int Depth = 0;
        int NumMipMaps = 1;
        bool IsRenderTarget = false;
        bool HasDepthBuffer = false;
    };

    textureAttrsT textureAttrs;
    /// the GL names are borrowed, not owned
    bool nativeHandles = false;
    uint32_t glTarget = 0;
    uint32_t glDepthRenderbuffer = 0;
    uint32_t glMSAARenderbuffer = 0;
    int32_t updateFrameIndex = -1;
    uint8_t numSlots = 1;
    uint8_t activeSlot = 0;
    uint32_t glTextures[2] = {0, 0};

    /// back to the cleared GL members and the default setup
    void clearGL();
};

//------------------------------------------------------------------------------
class glShader : public shaderBase {
public:
    uint32_t glProgram = 0;
    /// uniform location per [stage][bind slot], -1 = not used
    int32_t uniformBlockMappings[ShaderStage::NumShaderStages][4];
    /// texture unit per sampler: 0-3 vertex bind slots, 4-15 fragment bind slots; -1 = not used
    int32_t textureMappings[GfxConfig::MaxNumVertexTextures + GfxConfig::MaxNumFragmentTextures];

    glShader() { this->clearMappings(); }
    /// back to the cleared GL members and the default setup
    void clearGL();

    /// index into textureMappings, or -1 outside the stage's bind slots
    static int textureMappingIndex(ShaderStage::Code stage, int bindSlot);

private:
    void clearMappings();
};

//------------------------------------------------------------------------------
class glPipeline : public pipelineBase {
public:
    class shader* shader = nullptr;
    glVertexAttr glAttrs[VertexAttr::NumVertexAttrs];
    uint32_t glPrimType = 0;

    glPipeline() { this->clearGL(); }
    /// back to the cleared GL members and the default setup
    void clearGL();
};

//------------------------------------------------------------------------------
class glRenderPass : public renderPassBase {
public:
    class texture* colorTextures[GfxConfig::MaxNumColorAttachments] = {};
    class texture* depthStencilTexture = nullptr;
    uint32_t glFramebuffer = 0;
    uint32_t glMSAAResolveFramebuffers[GfxConfig::MaxNumColorAttachments] = {};

    /// back to the cleared GL members and the default setup
    void clearGL();
};

} // namespace _priv
} // namespace Oryol
