//------------------------------------------------------------------------------
//  ShaderSetup.cc
//------------------------------------------------------------------------------
#include "Gfx/ShaderSetup.h"

namespace Oryol {

//------------------------------------------------------------------------------
void
ShaderSetup::SetProgramFromSources(ShaderLang::Code slang, const String& vsSource, const String& fsSource) {
    // The language code is used directly as the array index, so it must be below NumShaderLangs. A
    // second call for the same language replaces both texts but leaves byte code in that slot
    // untouched.
    this->programs[slang].vsSource = vsSource;
    this->programs[slang].fsSource = fsSource;
}

//------------------------------------------------------------------------------
void
ShaderSetup::SetProgramFromByteCode(ShaderLang::Code slang, const uint8_t* vsByteCode, uint32_t vsNumBytes,
                                    const uint8_t* fsByteCode, uint32_t fsNumBytes, const char* vsFunc, const char* fsFunc) {
    programEntry& prog = this->programs[slang];
    // Only the pointers and sizes are stored, not the bytes. The caller's byte code must therefore
    // stay alive as long as this setup, or a copy of it, is used to read it.
    prog.vsByteCode.ptr = vsByteCode;
    prog.vsByteCode.size = vsNumBytes;
    prog.fsByteCode.ptr = fsByteCode;
    prog.fsByteCode.size = fsNumBytes;
    // A null name keeps what the slot already holds: after a call with "main", a second call
    // without names still leaves "main" there.
    if (vsFunc) {
        prog.vsFunc = vsFunc;
    }
    if (fsFunc) {
        prog.fsFunc = fsFunc;
    }
}

//------------------------------------------------------------------------------
void
ShaderSetup::SetInputLayout(const VertexLayout& layout) {
    this->inputLayout = layout;
}

//------------------------------------------------------------------------------
void
ShaderSetup::AddUniformBlock(const StringAtom& name, const StringAtom& typeName, uint32_t typeHash, uint32_t byteSize,
                             ShaderStage::Code bindStage, int bindSlot) {
    // The old count becomes the index of the new entry, so blocks are numbered in the order of the
    // calls: the first gets 0, the next 1. That index is what the UniformBlock getters take.
    uniformBlockEntry& entry = this->uniformBlocks[this->numUniformBlocks++];
    entry.Name = name;
    entry.Type = typeName;
    entry.TypeHash = typeHash;
    entry.ByteSize = byteSize;
    entry.BindStage = bindStage;
    entry.BindSlot = bindSlot;
}

//------------------------------------------------------------------------------
void
ShaderSetup::AddTexture(const StringAtom& name, TextureType::Code type, ShaderStage::Code bindStage, int bindSlot) {
    // Textures have a counter of their own, so the first texture gets index 0 even when uniform
    // blocks were added before it.
    textureEntry& entry = this->textures[this->numTextures++];
    entry.Name = name;
    entry.Type = type;
    entry.BindStage = bindStage;
    entry.BindSlot = bindSlot;
}

//------------------------------------------------------------------------------
const String&
ShaderSetup::VertexShaderSource(ShaderLang::Code slang) const {
    // The result refers to the string inside this setup, so it must not outlive the setup. A
    // language that was never set gives a default-constructed string.
    return this->programs[slang].vsSource;
}

const String&
ShaderSetup::FragmentShaderSource(ShaderLang::Code slang) const {
    return this->programs[slang].fsSource;
}

// Both results come back through the reference parameters. A slot without byte code yields a null
// pointer and size 0, so callers can test either one.
void
ShaderSetup::VertexShaderByteCode(ShaderLang::Code slang, const void*& outPtr, uint32_t& outSize) const {
    outPtr = this->programs[slang].vsByteCode.ptr;
    outSize = this->programs[slang].vsByteCode.size;
}

void
ShaderSetup::FragmentShaderByteCode(ShaderLang::Code slang, const void*& outPtr, uint32_t& outSize) const {
    outPtr = this->programs[slang].fsByteCode.ptr;
    outSize = this->programs[slang].fsByteCode.size;
}

// The name is the one given to SetProgramFromByteCode(); SetProgramFromSources() does not touch
// it.
const StringAtom&
ShaderSetup::VertexShaderFunc(ShaderLang::Code slang) const {
    return this->programs[slang].vsFunc;
}

const StringAtom&
ShaderSetup::FragmentShaderFunc(ShaderLang::Code slang) const {
    return this->programs[slang].fsFunc;
}

//------------------------------------------------------------------------------
int
ShaderSetup::UniformBlockIndexByStageAndSlot(ShaderStage::Code bindStage, int bindSlot) const {
    for (int i = 0; i < this->numUniformBlocks; i++) {
        const uniformBlockEntry& entry = this->uniformBlocks[i];
        // Stage and slot must both match, because the same slot number can occur in two stages.
        // With block 0 at vertex slot 0 and block 1 at fragment slot 0, a query for fragment slot
        // 0 returns 1.
        if ((entry.BindStage == bindStage) && (entry.BindSlot == bindSlot)) {
            return i;
        }
    }
    // Callers must test for -1 before they use the result, since the getters below index the array
    // without a check.
    return -1;
}

// The index here and in the getters below is the position in order of declaration, from 0 to
// NumUniformBlocks() - 1, and not the bind slot.
const StringAtom&
ShaderSetup::UniformBlockName(int index) const {
    return this->uniformBlocks[index].Name;
}

const StringAtom&
ShaderSetup::UniformBlockType(int index) const {
    return this->uniformBlocks[index].Type;
}

// The hash is returned just as it was passed to AddUniformBlock(); nothing here computes or
// compares it.
uint32_t
ShaderSetup::UniformBlockTypeHash(int index) const {
    return this->uniformBlocks[index].TypeHash;
}

uint32_t
ShaderSetup::UniformBlockByteSize(int index) const {
    return this->uniformBlocks[index].ByteSize;
}

ShaderStage::Code
ShaderSetup::UniformBlockBindStage(int index) const {
    return this->uniformBlocks[index].BindStage;
}

int
ShaderSetup::UniformBlockBindSlot(int index) const {
    return this->uniformBlocks[index].BindSlot;
}

//------------------------------------------------------------------------------
int
ShaderSetup::TextureIndexByStageAndSlot(ShaderStage::Code bindStage, int bindSlot) const {
    for (int i = 0; i < this->numTextures; i++) {
        const textureEntry& entry = this->textures[i];
        // As with uniform blocks, the first match in order of declaration wins, so a later texture
        // with the same stage and slot is not found by this search.
        if ((entry.BindStage == bindStage) && (entry.BindSlot == bindSlot)) {
            return i;
        }
    }
    return -1;
}

// The texture getters take the position in order of declaration, below NumTextures(). Use
// TextureIndexByStageAndSlot() to get from a bind slot to this index.
const StringAtom&
ShaderSetup::TexName(int index) const {
    return this->textures[index].Name;
}

TextureType::Code
ShaderSetup::TexType(int index) const {
    return this->textures[index].Type;
}

ShaderStage::Code
ShaderSetup::TexBindStage(int index) const {
    return this->textures[index].BindStage;
}

int
ShaderSetup::TexBindSlot(int index) const {
    return this->textures[index].BindSlot;
}

} // namespace Oryol
