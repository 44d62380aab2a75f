#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::glTypes
    @brief engine enumeration codes to OpenGL enumerants

    A code outside a function's table is a programming error: it is logged
    and the process aborts. The tables are indexed directly by code.
*/
#include <cstdint>
#include "Gfx/GfxTypes.h"

namespace Oryol {
namespace _priv {

class glTypes {
public:
    /// transfer format of a pixel format (GL_LUMINANCE for single channels on GLES2)
    static uint32_t asGLTexImageFormat(PixelFormat::Code c);
    /// internal format (sized, except on GLES2)
    static uint32_t asGLTexImageInternalFormat(PixelFormat::Code c);
    /// transfer type (compressed formats have none)
    static uint32_t asGLTexImageType(PixelFormat::Code c);
    /// render-buffer format of a depth format
    static uint32_t asGLRenderbufferFormat(PixelFormat::Code c);
    static uint32_t asGLIndexType(IndexType::Code c);
    /// draw mode
    static uint32_t asGLPrimitiveType(PrimitiveType::Code c);
    /// base mode (points, lines or triangles)
    static uint32_t asGLPrimitiveMode(PrimitiveType::Code c);
    static uint32_t asGLShaderType(ShaderStage::Code c);
    static uint32_t asGLTexFilterMode(TextureFilterMode::Code c);
    static uint32_t asGLTexWrapMode(TextureWrapMode::Code c);
    static uint32_t asGLTextureTarget(TextureType::Code c);
    static uint32_t asGLBufferUsage(Usage::Code c);
    /// cube face 0-4, anything else is the last face
    static uint32_t asGLCubeFaceTarget(int faceIndex);

    /// vertex attribute pointer parameters of a vertex format
    struct VertexFormatInfo {
        int32_t size;       // component count
        uint32_t type;      // GL component type
        uint8_t normalized; // GL_TRUE or GL_FALSE
    };
    static const VertexFormatInfo vertexFormatTable[VertexFormat::NumVertexFormats];

    static const uint32_t compareFuncTable[CompareFunc::NumCompareFuncs];
    static const uint32_t stencilOpTable[StencilOp::NumStencilOperations];
    static const uint32_t blendFactorTable[BlendFactor::NumBlendFactors];
    static const uint32_t blendOpTable[BlendOperation::NumBlendOperations];
    static const uint32_t cullFaceTable[Face::NumFaceCodes];
};

} // namespace _priv
} // namespace Oryol
