//------------------------------------------------------------------------------
//  glTypes.cc
//------------------------------------------------------------------------------
#include "Gfx/private/gl/glTypes.h"
#include "Gfx/private/gl/glCaps.h"
#include "Gfx/private/gl/glLoader.h"
#include "Core/Assertion.h"

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLTexImageFormat(PixelFormat::Code c) {
    // For uncompressed formats the result names only the channels, and asGLTexImageType supplies
    // their bit layout. For compressed formats it is the complete format enumerant, the one
    // glCompressedTexImage2D takes as its internal format.
    switch (c) {
        // Formats of different sizes share GL_RGBA because the type tells them apart: RGBA4 pairs
        // it with GL_UNSIGNED_SHORT_4_4_4_4, RGBA32F with GL_FLOAT.
        case PixelFormat::RGBA8:
        case PixelFormat::RGBA4:
        case PixelFormat::R5G5B5A1:
        case PixelFormat::R10G10B10A2:
        case PixelFormat::RGBA32F:
        case PixelFormat::RGBA16F:
            return GL_RGBA;
        case PixelFormat::RGB8:
        case PixelFormat::R5G6B5:
            return GL_RGB;
        case PixelFormat::R32F:
        case PixelFormat::R16F:
        case PixelFormat::R8:
            // Shaders should read a single-channel texture through .r only. Luminance samples as
            // (v, v, v, 1) and red as (v, 0, 0, 1), so the other colour channels differ between
            // flavours.
            return glCaps::IsFlavour(glCaps::GLES2) ? GL_LUMINANCE : GL_RED;
        case PixelFormat::RG8:
            return GL_RG;
        case PixelFormat::DXT1:
            // This is the DXT1 variant with alpha, so blocks that use the one-bit transparent code
            // sample with alpha 0 instead of opaque black.
            return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        case PixelFormat::DXT3:
            return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        case PixelFormat::DXT5:
            return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        case PixelFormat::DEPTH:
            return GL_DEPTH_COMPONENT;
        case PixelFormat::DEPTHSTENCIL:
            return GL_DEPTH_STENCIL;
        case PixelFormat::PVRTC2_RGB:
            return GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
        case PixelFormat::PVRTC4_RGB:
            return GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
        case PixelFormat::PVRTC2_RGBA:
            return GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
        case PixelFormat::PVRTC4_RGBA:
            return GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
        case PixelFormat::ETC2_RGB8:
            return GL_COMPRESSED_RGB8_ETC2;
        case PixelFormat::ETC2_SRGB8:
            return GL_COMPRESSED_SRGB8_ETC2;
        default:
            o_error("glTypes::asGLTexImageFormat(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLTexImageInternalFormat(PixelFormat::Code c) {
    // GLES2 wants the internal format of glTexImage2D to equal the transfer format, so the unsized
    // enumerant is passed through. RGBA4 becomes GL_RGBA here, and its 16-bit layout is then
    // expressed by the type alone.
    if (glCaps::IsFlavour(glCaps::GLES2)) {
        return asGLTexImageFormat(c);
    }
    switch (c) {
        case PixelFormat::RGBA8:
            return GL_RGBA8;
        case PixelFormat::RGB8:
            return GL_RGB8;
        case PixelFormat::RGBA4:
            return GL_RGBA4;
        case PixelFormat::R5G6B5:
            return GL_RGB5;
        case PixelFormat::R5G5B5A1:
            return GL_RGB5_A1;
        case PixelFormat::R10G10B10A2:
            return GL_RGB10_A2;
        case PixelFormat::RGBA32F:
            return GL_RGBA32F;
        case PixelFormat::RGBA16F:
            return GL_RGBA16F;
        case PixelFormat::R32F:
            return GL_R32F;
        case PixelFormat::R16F:
            return GL_R16F;
        case PixelFormat::RG8:
            return GL_RG8;
        case PixelFormat::R8:
            return GL_R8;
        case PixelFormat::DEPTH:
            // The depth size is repeated in three places: here, as GL_UNSIGNED_SHORT in
            // asGLTexImageType and as GL_DEPTH_COMPONENT16 in asGLRenderbufferFormat. Change them
            // together, or depth textures and render-buffers end up with different precision.
            return GL_DEPTH_COMPONENT16;
        case PixelFormat::DEPTHSTENCIL:
            return GL_DEPTH24_STENCIL8;
        // Compressed enumerants already fix block size and channels, so there is no separate sized
        // form to choose. A new compressed format has to be added to this list as well as to
        // asGLTexImageFormat, otherwise it reaches the error below.
        case PixelFormat::DXT1:
        case PixelFormat::DXT3:
        case PixelFormat::DXT5:
        case PixelFormat::PVRTC2_RGB:
        case PixelFormat::PVRTC4_RGB:
        case PixelFormat::PVRTC2_RGBA:
        case PixelFormat::PVRTC4_RGBA:
        case PixelFormat::ETC2_RGB8:
        case PixelFormat::ETC2_SRGB8:
            return asGLTexImageFormat(c);
        default:
            o_error("glTypes::asGLTexImageFormat(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLTexImageType(PixelFormat::Code c) {
    switch (c) {
        case PixelFormat::RGBA8:
        case PixelFormat::RGB8:
        case PixelFormat::RG8:
        case PixelFormat::R8:
            // The type describes one channel here, so the channel count sets the pixel size: RGBA8
            // takes 4 bytes, RGB8 3, RG8 2 and R8 1. Rows of RGB8 are therefore often not a
            // multiple of four bytes, which matters for GL_UNPACK_ALIGNMENT.
            return GL_UNSIGNED_BYTE;
        case PixelFormat::RGBA4:
            // In the packed types one integer holds the whole pixel, with the first channel in the
            // highest bits. For RGBA4, red is in bits 12-15 and alpha in bits 0-3, so 0xF00F is
            // opaque red.
            return GL_UNSIGNED_SHORT_4_4_4_4;
        case PixelFormat::R5G6B5:
            return GL_UNSIGNED_SHORT_5_6_5;
        case PixelFormat::R5G5B5A1:
            return GL_UNSIGNED_SHORT_5_5_5_1;
        case PixelFormat::R10G10B10A2:
            // The _REV suffix turns the order round: red is in the lowest ten bits and alpha in
            // the top two. Opaque red is 0xC00003FF.
            return GL_UNSIGNED_INT_2_10_10_10_REV;
        case PixelFormat::RGBA32F:
        case PixelFormat::R32F:
            return GL_FLOAT;
        case PixelFormat::RGBA16F:
        case PixelFormat::R16F:
            // Two bytes per channel, so an RGBA16F pixel takes 8 bytes, against 16 for RGBA32F.
            return GL_HALF_FLOAT;
        case PixelFormat::DEPTH:
            return GL_UNSIGNED_SHORT;
        case PixelFormat::DEPTHSTENCIL:
            // One 32-bit value per pixel, with depth in the upper 24 bits and stencil in the lower
            // 8.
            return GL_UNSIGNED_INT_24_8;
        // Compressed formats end up here too, so callers have to take the compressed upload path
        // before asking for a type.
        default:
            o_error("glTypes::asGLTexImageType(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLRenderbufferFormat(PixelFormat::Code c) {
    // Only the two depth formats are accepted. Both give the same sized format that
    // asGLTexImageInternalFormat picks for a depth texture outside GLES2.
    switch (c) {
        case PixelFormat::DEPTH:
            return GL_DEPTH_COMPONENT16;
        case PixelFormat::DEPTHSTENCIL:
            return GL_DEPTH24_STENCIL8;
        default:
            o_error("glTypes::asGLRenderbufferFormat(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLIndexType(IndexType::Code c) {
    // IndexType::None is an error here, so a mesh without indices must be recognised before the
    // call. The index size also scales byte offsets for glDrawElements: starting at index 6 means
    // offset 12 with 16-bit indices and 24 with 32-bit ones.
    switch (c) {
        case IndexType::Index16:
            return GL_UNSIGNED_SHORT;
        case IndexType::Index32:
            return GL_UNSIGNED_INT;
        default:
            o_error("glTypes::asGLIndexType(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLPrimitiveType(PrimitiveType::Code c) {
    switch (c) {
        case PrimitiveType::Points:
            return GL_POINTS;
        case PrimitiveType::Lines:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::Triangles:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        default:
            o_error("glTypes::asGLPrimitiveType(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLPrimitiveMode(PrimitiveType::Code c) {
    // Strips are reduced to the primitive they are made of, which is the form
    // glBeginTransformFeedback accepts. A triangle strip of 5 vertices is captured as 3 separate
    // triangles, or 9 vertices, so a capture buffer sized by the strip's vertex count would be too
    // small.
    switch (c) {
        case PrimitiveType::Points:
            return GL_POINTS;
        case PrimitiveType::Lines:
        case PrimitiveType::LineStrip:
            return GL_LINES;
        case PrimitiveType::Triangles:
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLES;
        default:
            o_error("glTypes::asGLPrimitiveMode(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLShaderType(ShaderStage::Code c) {
    switch (c) {
        case ShaderStage::VS:
            return GL_VERTEX_SHADER;
        case ShaderStage::FS:
            return GL_FRAGMENT_SHADER;
        default:
            o_error("glTypes::asGLShaderType(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLTexFilterMode(TextureFilterMode::Code c) {
    // The first word of a mipmap mode is the filter within a level, the second the choice between
    // levels. Only Nearest and Linear are valid for magnification; GL rejects the mipmap modes
    // there, and a texture without a full mipmap chain needs a plain mode for minification as
    // well.
    switch (c) {
        case TextureFilterMode::Nearest:
            return GL_NEAREST;
        case TextureFilterMode::Linear:
            return GL_LINEAR;
        case TextureFilterMode::NearestMipmapNearest:
            return GL_NEAREST_MIPMAP_NEAREST;
        case TextureFilterMode::NearestMipmapLinear:
            return GL_NEAREST_MIPMAP_LINEAR;
        case TextureFilterMode::LinearMipmapNearest:
            return GL_LINEAR_MIPMAP_NEAREST;
        case TextureFilterMode::LinearMipmapLinear:
            return GL_LINEAR_MIPMAP_LINEAR;
        default:
            o_error("glTypes::asGLTexFilterMode(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLTexWrapMode(TextureWrapMode::Code c) {
    switch (c) {
        case TextureWrapMode::ClampToEdge:
            return GL_CLAMP_TO_EDGE;
        case TextureWrapMode::Repeat:
            return GL_REPEAT;
        case TextureWrapMode::MirroredRepeat:
            return GL_MIRRORED_REPEAT;
        default:
            o_error("glTypes::asGLTexWrapMode(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLTextureTarget(TextureType::Code c) {
    switch (c) {
        case TextureType::Texture2D:
            return GL_TEXTURE_2D;
        case TextureType::TextureCube:
            // This target is for binding and parameters. Image data goes to the single faces,
            // whose targets come from asGLCubeFaceTarget.
            return GL_TEXTURE_CUBE_MAP;
        case TextureType::Texture3D:
            return GL_TEXTURE_3D;
        case TextureType::TextureArray:
            return GL_TEXTURE_2D_ARRAY;
        case TextureType::TextureExternal:
            // External textures get their content from an outside image, not from glTexImage2D,
            // and need a matching sampler type in the shader.
            return GL_TEXTURE_EXTERNAL_OES;
        case TextureType::TextureRectangle:
            // Rectangle textures are sampled with texel coordinates instead of 0 to 1, and have
            // neither mipmaps nor repeat wrapping.
            return GL_TEXTURE_RECTANGLE;
        default:
            o_error("glTypes::asGLTextureTarget(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLBufferUsage(Usage::Code c) {
    // The result is a hint to the driver and does not stop later writes to the buffer.
    // Usage::InvalidUsage, the value in cleared mesh attributes, falls through to the error.
    switch (c) {
        case Usage::Immutable:
            return GL_STATIC_DRAW;
        case Usage::Dynamic:
            return GL_DYNAMIC_DRAW;
        case Usage::Stream:
            return GL_STREAM_DRAW;
        default:
            o_error("glTypes::asGLBufferUsage(): invalid param!\n");
    }
}

//------------------------------------------------------------------------------
uint32_t
glTypes::asGLCubeFaceTarget(int faceIndex) {
    // Faces go in the order +X, -X, +Y, -Y, +Z, -Z, so face 3 is negative Y. Image data must be
    // stored in that order. Unlike the other conversions, this one has no error case.
    switch (faceIndex) {
        case 0:
            return GL_TEXTURE_CUBE_MAP_POSITIVE_X;
        case 1:
            return GL_TEXTURE_CUBE_MAP_NEGATIVE_X;
        case 2:
            return GL_TEXTURE_CUBE_MAP_POSITIVE_Y;
        case 3:
            return GL_TEXTURE_CUBE_MAP_NEGATIVE_Y;
        case 4:
            return GL_TEXTURE_CUBE_MAP_POSITIVE_Z;
        default:
            return GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
    }
}

//------------------------------------------------------------------------------
const glTypes::VertexFormatInfo glTypes::vertexFormatTable[VertexFormat::NumVertexFormats] = {
    {1, GL_FLOAT, GL_FALSE},             // Float
    {2, GL_FLOAT, GL_FALSE},             // Float2
    {3, GL_FLOAT, GL_FALSE},             // Float3
    {4, GL_FLOAT, GL_FALSE},             // Float4
    {4, GL_BYTE, GL_FALSE},              // Byte4
    {4, GL_BYTE, GL_TRUE},               // Byte4N
    {4, GL_UNSIGNED_BYTE, GL_FALSE},     // UByte4
    {4, GL_UNSIGNED_BYTE, GL_TRUE},      // UByte4N
    {2, GL_SHORT, GL_FALSE},             // Short2
    {2, GL_SHORT, GL_TRUE},              // Short2N
    {4, GL_SHORT, GL_FALSE},             // Short4
    {4, GL_SHORT, GL_TRUE},              // Short4N
    {4, GL_INT_2_10_10_10_REV, GL_TRUE}, // Int10_2N
};

// The order must match the CompareFunc codes. If a code is added without an entry, the array is
// filled up with 0, which GL rejects as a comparison function.
const uint32_t glTypes::compareFuncTable[CompareFunc::NumCompareFuncs] = {
    GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

// GL_INCR and GL_DECR stop at the ends of the range, the _WRAP forms go round: with 8 stencil
// bits, 255 plus one stays 255 or becomes 0.
const uint32_t glTypes::stencilOpTable[StencilOp::NumStencilOperations] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};

// Position is the only link to the BlendFactor codes. A missing last entry would be 0, which is
// GL_ZERO, so the mistake would show as wrong blending and not as a GL error. The four constant
// factors read the colour set with glBlendColor.
const uint32_t glTypes::blendFactorTable[BlendFactor::NumBlendFactors] = {
    GL_ZERO,
    GL_ONE,
    GL_SRC_COLOR,
    GL_ONE_MINUS_SRC_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
    GL_CONSTANT_COLOR,
    GL_ONE_MINUS_CONSTANT_COLOR,
    GL_CONSTANT_ALPHA,
    GL_ONE_MINUS_CONSTANT_ALPHA,
};

const uint32_t glTypes::blendOpTable[BlendOperation::NumBlendOperations] = {
    GL_FUNC_ADD,
    GL_FUNC_SUBTRACT,
    GL_FUNC_REVERSE_SUBTRACT,
};

// The last entry culls every polygon, while points and lines are still drawn.
const uint32_t glTypes::cullFaceTable[Face::NumFaceCodes] = {
    GL_FRONT,
    GL_BACK,
    GL_FRONT_AND_BACK,
};

} // namespace _priv
} // namespace Oryol
