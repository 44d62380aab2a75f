#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::ShaderSetup
    @brief setup record of a shader program

    One program slot per ShaderLang code; the GL 3.3 back end reads the
    GLSL330 slot. Uniform blocks and textures are declared with their bind
    stage and slot. The setters do not check their limits: callers add at
    most 8 uniform blocks and 16 textures.
*/
#include <cstdint>
#include "Core/String/String.h"
#include "Core/String/StringAtom.h"
#include "Gfx/GfxTypes.h"
#include "Resource/Locator.h"

namespace Oryol {

class ShaderSetup {
public:
    ShaderSetup() {}
    ShaderSetup(const Oryol::Locator& loc) : Locator(loc) {}

    Oryol::Locator Locator;

    /// store vertex and fragment source texts in a language slot
    void SetProgramFromSources(ShaderLang::Code slang, const String& vsSource, const String& fsSource);
    /// store byte code (and, when given, the function names) in a language slot
    void SetProgramFromByteCode(ShaderLang::Code slang, const uint8_t* vsByteCode, uint32_t vsNumBytes, const uint8_t* fsByteCode,
                                uint32_t fsNumBytes, const char* vsFunc = nullptr, const char* fsFunc = nullptr);
    /// the vertex layout the vertex shader expects
    void SetInputLayout(const VertexLayout& layout);
    /// append a uniform-block declaration
    void AddUniformBlock(const StringAtom& name, const StringAtom& typeName, uint32_t typeHash, uint32_t byteSize,
                         ShaderStage::Code bindStage, int bindSlot);
    /// append a texture declaration
    void AddTexture(const StringAtom& name, TextureType::Code type, ShaderStage::Code bindStage, int bindSlot);

    const VertexLayout& InputLayout() const { return this->inputLayout; }
    const String& VertexShaderSource(ShaderLang::Code slang) const;
    const String& FragmentShaderSource(ShaderLang::Code slang) const;
    void VertexShaderByteCode(ShaderLang::Code slang, const void*& outPtr, uint32_t& outSize) const;
    void FragmentShaderByteCode(ShaderLang::Code slang, const void*& outPtr, uint32_t& outSize) const;
    const StringAtom& VertexShaderFunc(ShaderLang::Code slang) const;
    const StringAtom& FragmentShaderFunc(ShaderLang::Code slang) const;

    int NumUniformBlocks() const { return this->numUniformBlocks; }
    /// index of the first uniform block with this stage and slot, or -1
    int UniformBlockIndexByStageAndSlot(ShaderStage::Code bindStage, int bindSlot) const;
    const StringAtom& UniformBlockName(int index) const;
    const StringAtom& UniformBlockType(int index) const;
    uint32_t UniformBlockTypeHash(int index) const;
    uint32_t UniformBlockByteSize(int index) const;
    ShaderStage::Code UniformBlockBindStage(int index) const;
    int UniformBlockBindSlot(int index) const;

    int NumTextures() const { return this->numTextures; }
    /// index of the first texture with this stage and slot, or -1
    int TextureIndexByStageAndSlot(ShaderStage::Code bindStage, int bindSlot) const;
    const StringAtom& TexName(int index) const;
    TextureType::Code TexType(int index) const;
    ShaderStage::Code TexBindStage(int index) const;
    int TexBindSlot(int index) const;

private:
    struct byteCodeEntry {
        const void* ptr = nullptr;
        uint32_t size = 0;
    };
    struct programEntry {
        String vsSource;
        String fsSource;
        StringAtom vsFunc;
        StringAtom fsFunc;
        byteCodeEntry vsByteCode;
        byteCodeEntry fsByteCode;
    };
    struct uniformBlockEntry {
        StringAtom Name;
        StringAtom Type;
        uint32_t TypeHash = 0;
        uint32_t ByteSize = 0;
        ShaderStage::Code BindStage = ShaderStage::InvalidShaderStage;
        int BindSlot = -1;
    };
    struct textureEntry {
        StringAtom Name;
        TextureType::Code Type = TextureType::Code(-1);
        ShaderStage::Code BindStage = ShaderStage::InvalidShaderStage;
        int BindSlot = -1;
    };

    programEntry programs[ShaderLang::NumShaderLangs];
    VertexLayout inputLayout;
    int numUniformBlocks = 0;
    uniformBlockEntry uniformBlocks[GfxConfig::MaxNumUniformBlocks];
    int numTextures = 0;
    textureEntry textures[GfxConfig::MaxNumShaderTextures];
};

} // namespace Oryol
