#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::GfxConfig
    @brief fixed limits of the graphics layer
*/
namespace Oryol {

class GfxConfig {
public:
    /// primitive groups per mesh setup
    static constexpr int MaxNumPrimGroups = 8;
    /// mipmap levels per texture
    static constexpr int MaxNumTextureMipMaps = 12;
    /// components per vertex layout
    static constexpr int MaxNumVertexLayoutComponents = 16;
    /// meshes (and vertex layouts) per draw state and pipeline
    static constexpr int MaxNumInputMeshes = 4;
    /// textures bound to the vertex stage per draw state
    static constexpr int MaxNumVertexTextures = 4;
    /// textures bound to the fragment stage per draw state
    static constexpr int MaxNumFragmentTextures = 12;
    /// colour attachments per render pass and pass action
    static constexpr int MaxNumColorAttachments = 4;
    /// shader-language slots in a shader setup
    static constexpr int MaxNumShaderLangs = 5;
    /// uniform-block declarations per shader setup
    static constexpr int MaxNumUniformBlocks = 8;
    /// texture declarations per shader setup
    static constexpr int MaxNumShaderTextures = 16;
};

} // namespace Oryol
