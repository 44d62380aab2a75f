/*
 * Gives the graphics layer small value types for describing state, most of it enum codes narrowed
 * into bit fields. Each state record's constructor zeroes its storage word before writing the
 * defaults, so records with equal settings have equal words and can be compared with an integer
 * test. PassAction starts out clearing everything, and its chainable setters then change one
 * attachment at a time. VertexLayout grows through Add(), which keeps the component list, the byte
 * offsets and the attribute lookup in step until Clear() empties it. The enum order matters
 * throughout, because codes serve as array indices and as packed field values.
 */
#pragma once
//------------------------------------------------------------------------------
/**
    @file Gfx/GfxTypes.h
    @brief vocabulary of the graphics layer

    Enumerations (each a class-scoped Code, numbered from 0), the packed
    render-state records that pipelines carry, the pass action, display
    attributes, primitive groups and the vertex layout. The packed records are
    compared whole through their Hash member; their bit positions are fixed
    because the renderer's state cache keys on them.
*/
#include <cstdint>
#include <initializer_list>
#include "Core/String/String.h"
#include "Gfx/GfxConfig.h"
#include "glm/vec4.hpp"

namespace Oryol {

//------------------------------------------------------------------------------
/// index element type of a mesh
class IndexType {
public:
    enum Code : int32_t {
        None = 0,
        Index16,
        Index32,

        // The count works because the real codes run from 0 without gaps. New codes belong above
        // it, and the invalid marker below it is never a usable index.
        NumIndexTypes,
        InvalidIndexType,
    };
    /// bytes per index (0, 2 or 4)
    static int ByteSize(IndexType::Code c);
};

//------------------------------------------------------------------------------
/// primitive type of a draw
class PrimitiveType {
public:
    enum Code : int32_t {
        Points = 0,
        Lines,
        LineStrip,
        Triangles,
        TriangleStrip,

        NumPrimitiveTypes,
        InvalidPrimitiveType,
    };
    static const char* ToString(PrimitiveType::Code c);
};

//------------------------------------------------------------------------------
/// vertex attribute slots; the texts are also the shader attribute names
class VertexAttr {
public:
    enum Code : int32_t {
        Position = 0,
        Normal,
        TexCoord0,
        TexCoord1,
        TexCoord2,
        TexCoord3,
        Tangent,
        Binormal,
        Weights,
        Indices,
        Color0,
        Color1,
        Instance0,
        Instance1,
        Instance2,
        Instance3,

        // Sizes the name table and the lookup array of VertexLayout. A new slot goes above this
        // line and needs its name at the same position in the table.
        NumVertexAttrs,
        InvalidVertexAttr,
    };
    // The code must be a real slot; the returned text is a string literal, so callers need not
    // copy or free it.
    static const char* ToString(VertexAttr::Code c);
    /// exact, case-sensitive match; InvalidVertexAttr for null or unknown text
    static VertexAttr::Code FromString(const char* str);
};

//------------------------------------------------------------------------------
/// vertex component formats
class VertexFormat {
public:
    enum Code : int32_t {
        Float = 0,
        Float2,
        Float3,
        Float4,
        Byte4,
        Byte4N,
        UByte4,
        UByte4N,
        Short2,
        Short2N,
        Short4,
        Short4N,
        Int10_2N,

        // Sizes the table of names and byte sizes, which must gain a row in the same place when a
        // format is added.
        NumVertexFormats,
        InvalidVertexFormat,
    };
    static int ByteSize(VertexFormat::Code c);
    static const char* ToString(VertexFormat::Code c);
};

//------------------------------------------------------------------------------
/// channel bits of a pixel
class PixelChannel {
public:
    typedef int Mask;
    // One bit per channel, so values can be combined. The four colour channels take the lowest
    // bits because BlendState stores them as a 4-bit write mask: RGBA is 8 + 4 + 2 + 1 = 15, while
    // Depth (16) and Stencil (32) would be cut off there.
    enum Bits : int {
        None = 0,
        Alpha = (1 << 0),
        Blue = (1 << 1),
        Green = (1 << 2),
        Red = (1 << 3),
        Depth = (1 << 4),
        Stencil = (1 << 5),

        RGB = Red | Green | Blue,
        RGBA = Red | Green | Blue | Alpha,
    };
};

//------------------------------------------------------------------------------
/// pixel formats of textures, render targets and the display
class PixelFormat {
public:
    // BlendState keeps these codes in 5-bit fields, so no code may exceed 31. The highest one now
    // is InvalidPixelFormat at 24. Reordering changes the packed words.
    enum Code : int64_t {
        RGBA8 = 0,
        RGB8,
        RGBA4,
        R5G6B5,
        R5G5B5A1,
        R10G10B10A2,
        RGBA32F,
        RGBA16F,
        R32F,
        R16F,
        RG8,
        R8,
        DXT1,
        DXT3,
        DXT5,
        DEPTH,
        DEPTHSTENCIL,
        PVRTC2_RGB,
        PVRTC4_RGB,
        PVRTC2_RGBA,
        PVRTC4_RGBA,
        ETC2_RGB8,
        ETC2_SRGB8,

        NumPixelFormats,
        InvalidPixelFormat,
        // The same value as InvalidPixelFormat, so a switch cannot list both. Zero is not "no
        // format": a zeroed format field means RGBA8.
        None = InvalidPixelFormat,
    };

    static bool IsValidRenderTargetColorFormat(PixelFormat::Code c);
    static bool IsValidRenderTargetDepthFormat(PixelFormat::Code c);
    static bool IsValidTextureColorFormat(PixelFormat::Code c);
    static bool IsValidTextureDepthFormat(PixelFormat::Code c);
    static bool IsDepthFormat(PixelFormat::Code c);
    static bool IsDepthStencilFormat(PixelFormat::Code c);
    // True for the DXT, PVRTC and ETC2 families, whose sizes are counted in blocks and not in
    // pixels.
    static bool IsCompressedFormat(PixelFormat::Code c);
    static bool IsDXT(PixelFormat::Code c);
    static bool IsPVRTC(PixelFormat::Code c);
    static bool IsETC2(PixelFormat::Code c);

    /// bytes per pixel of an uncompressed format
    static int ByteSize(PixelFormat::Code c);
    /// bits of one channel (0 where the format lacks it)
    static int8_t NumBits(PixelFormat::Code c, PixelChannel::Bits channel);
    /// bytes of one row of pixels
    static int RowPitch(PixelFormat::Code c, int width);
    /// bytes of a width by height image
    static int ImagePitch(PixelFormat::Code c, int width, int height);
};

//------------------------------------------------------------------------------
class TextureType {
public:
    enum Code : int32_t {
        Texture2D = 0,
        TextureCube,
        Texture3D,
        TextureArray,
        TextureExternal,
        TextureRectangle,

        NumTextureTypes,
        InvalidTextureType,
    };
};

//------------------------------------------------------------------------------
/// update frequency of buffers and textures
class Usage {
public:
    enum Code : int32_t {
        // The invalid code is -1 here, not a value after the count, so the real codes still start
        // at 0.
        InvalidUsage = -1,
        Immutable = 0,
        Dynamic,
        Stream,

        NumUsages,
    };
};

//------------------------------------------------------------------------------
class TextureWrapMode {
public:
    // SamplerState stores these in 2 bits. The three real modes fit, but InvalidTextureWrapMode
    // (4) would be cut to 0 and read back as ClampToEdge.
    enum Code : int32_t {
        ClampToEdge = 0,
        Repeat,
        MirroredRepeat,

        NumTextureWrapModes,
        InvalidTextureWrapMode,
    };
};

//------------------------------------------------------------------------------
class TextureFilterMode {
public:
    enum Code : int32_t {
        Nearest = 0,
        Linear,
        // In the mipmap modes the first word is the filter within a level and the last word the
        // filter between levels. They make sense for minification only; GL accepts just Nearest
        // and Linear as magnification filter.
        NearestMipmapNearest,
        NearestMipmapLinear,
        LinearMipmapNearest,
        LinearMipmapLinear,

        NumTextureFilterModes,
        InvalidTextureFilterMode,
    };
};

//------------------------------------------------------------------------------
/// depth and stencil test functions
class CompareFunc {
public:
    enum Code : int32_t {
        // Zero means a test that never passes, so a state record that is merely zeroed would
        // reject everything. The constructors set Always for that reason.
        Never = 0,
        Less,
        Equal,
        LessEqual,
        Greater,
        NotEqual,
        GreaterEqual,
        Always,

        NumCompareFuncs,
        InvalidCompareFunc,
    };
};

//------------------------------------------------------------------------------
class StencilOp {
public:
    enum Code : int32_t {
        Keep = 0,
        Zero,
        Replace,
        // The clamp and wrap forms differ at the ends of the range: at 255 in an 8-bit stencil
        // buffer IncrClamp stays at 255 and IncrWrap goes to 0.
        IncrClamp,
        DecrClamp,
        Invert,
        IncrWrap,
        DecrWrap,

        NumStencilOperations,
        InvalidStencilOperation,
    };
};

//------------------------------------------------------------------------------
class BlendFactor {
public:
    enum Code : int32_t {
        Zero = 0,
        One,
        SrcColor,
        OneMinusSrcColor,
        SrcAlpha,
        OneMinusSrcAlpha,
        DstColor,
        OneMinusDstColor,
        DstAlpha,
        OneMinusDstAlpha,
        // Uses min(source alpha, 1 - destination alpha) for the colour channels and 1 for alpha.
        SrcAlphaSaturated,
        // This factor and the three after it read the constant blend colour, which is not part of
        // BlendState and so does not take part in its comparison.
        BlendColor,
        OneMinusBlendColor,
        BlendAlpha,
        OneMinusBlendAlpha,

        NumBlendFactors,
        InvalidBlendFactor,
    };
};

//------------------------------------------------------------------------------
class BlendOperation {
public:
    enum Code : int32_t {
        Add = 0,
        // Source minus destination, while ReverseSubtract is destination minus source. With both
        // factors One, source 0.75 and destination 0.25, they give 0.5 and -0.5; a normalised
        // target stores the latter as 0.
        Subtract,
        ReverseSubtract,

        NumBlendOperations,
        InvalidBlendOperation,
    };
};

//------------------------------------------------------------------------------
/// cull face
class Face {
public:
    enum Code : int32_t {
        Front = 0,
        Back,
        // Culling both faces drops all triangles, but points and lines are still drawn.
        Both,

        NumFaceCodes,
        InvalidFace,
    };
};

//------------------------------------------------------------------------------
class ShaderStage {
public:
    enum Code : int32_t {
        // Kept at -1 so that the real stages are 0 and 1 and can index arrays of NumShaderStages
        // entries.
        InvalidShaderStage = -1,
        VS = 0,
        FS,

        NumShaderStages,
    };
};

//------------------------------------------------------------------------------
/// shader-language slots of a shader setup; the GL 3.3 back end reads GLSL330 only
class ShaderLang {
public:
    enum Code : int32_t {
        GLSL100 = 0,
        GLSL330,
        GLSLES3,
        HLSL5,
        Metal,

        NumShaderLangs,
        InvalidShaderLang,
    };
};

//------------------------------------------------------------------------------
class VertexStepFunction {
public:
    enum Code : int32_t {
        PerVertex = 0,
        PerInstance,

        NumVertexStepFunctions,
        InvalidVertexStepFunction,
    };
};

//------------------------------------------------------------------------------
/// graphics resource types, also the resource pool indices
class GfxResourceType {
public:
    enum Code : int32_t {
        Texture = 0,
        Mesh,
        Shader,
        Pipeline,
        RenderPass,

        // Sets the length of GfxSetup::ResourcePoolSize. The GfxSetup constructor loops over that
        // array, so a type added above gets its default pool size without further change.
        NumResourceTypes,
        InvalidResourceType,
    };
};

//------------------------------------------------------------------------------
/// capabilities the graphics module answers from the GL capability flags
class GfxFeature {
public:
    enum Code : int32_t {
        TextureCompressionDXT = 0,
        TextureCompressionPVRTC,
        TextureCompressionATC,
        TextureCompressionETC2,
        TextureFloat,
        TextureHalfFloat,
        Instancing,
        OriginBottomLeft,
        OriginTopLeft,
        MSAARenderTargets,
        PackedVertexFormat_10_2,
        MultipleRenderTarget,
        Texture3D,
        TextureArray,
        NativeTexture,

        NumFeatures,
        InvalidFeature,
    };
};

//------------------------------------------------------------------------------
/// blend state, packed into 64 bits
class BlendState {
public:
    // The fields and Hash share the same storage: writing any field changes Hash, and assigning
    // Hash replaces all fields at once. The fields use 44 of the 64 bits.
    union {
#pragma pack(push, 1)
        struct {
            uint64_t BlendEnabled : 1;
            // Five bits hold each factor code, the highest of which is InvalidBlendFactor at 16.
            // The operations get three bits, enough for values up to 7.
            uint64_t SrcFactorRGB : 5;
            uint64_t DstFactorRGB : 5;
            uint64_t OpRGB : 3;
            uint64_t SrcFactorAlpha : 5;
            uint64_t DstFactorAlpha : 5;
            uint64_t OpAlpha : 3;
            // A mask of PixelChannel colour bits, not an enum code; 0 writes no colour at all.
            uint64_t ColorWriteMask : 4;
            uint64_t ColorFormat : 5;
            uint64_t DepthFormat : 5;
            // Number of colour attachments; three bits allow up to 7.
            uint64_t MRTCount : 3;
        };
#pragma pack(pop)
        uint64_t Hash;
    };

    BlendState() {
        // Checked inside the constructor because sizeof needs the complete class, which member
        // function bodies have. If a field pushed the struct past 64 bits, Hash would no longer
        // cover it and comparisons would miss the difference.
        static_assert(sizeof(BlendState) == 8, "BlendState must be 64 bits");
        // Must come first. The 20 bits without a field are never written otherwise, and random
        // values there would make equal states compare unequal.
        this->Hash = 0;
        this->BlendEnabled = false;
        // Factors One and Zero with Add give source * 1 + destination * 0, so turning on blending
        // without choosing factors still just replaces the target.
        this->SrcFactorRGB = BlendFactor::One;
        this->DstFactorRGB = BlendFactor::Zero;
        this->OpRGB = BlendOperation::Add;
        this->SrcFactorAlpha = BlendFactor::One;
        this->DstFactorAlpha = BlendFactor::Zero;
        this->OpAlpha = BlendOperation::Add;
        this->ColorWriteMask = PixelChannel::RGBA;
        // The default formats match those of GfxSetup and DisplayAttrs. A pipeline for a render
        // target with other formats has to set these fields itself.
        this->ColorFormat = PixelFormat::RGBA8;
        this->DepthFormat = PixelFormat::DEPTHSTENCIL;
        this->MRTCount = 1;
    }
    bool operator==(const BlendState& rhs) const {
        return this->Hash == rhs.Hash;
    }
    bool operator!=(const BlendState& rhs) const {
        return this->Hash != rhs.Hash;
    }
};

//------------------------------------------------------------------------------
/// stencil state of one face, packed into 16 bits
class StencilState {
public:
    union {
#pragma pack(push, 1)
        struct {
            // Four fields of four bits fill the word exactly, so there are no spare bits. The
            // largest codes, the invalid ones at 9, still fit.
            uint16_t FailOp : 4;
            uint16_t DepthFailOp : 4;
            uint16_t PassOp : 4;
            uint16_t CmpFunc : 4;
        };
#pragma pack(pop)
        uint16_t Hash;
    };

    StencilState() {
        static_assert(sizeof(StencilState) == 2, "StencilState must be 16 bits");
        this->Hash = 0;
        this->FailOp = StencilOp::Keep;
        this->DepthFailOp = StencilOp::Keep;
        this->PassOp = StencilOp::Keep;
        // With Keep for every outcome and a test that always passes, the default leaves the
        // stencil buffer untouched.
        this->CmpFunc = CompareFunc::Always;
    }
    bool operator==(const StencilState& rhs) const {
        return this->Hash == rhs.Hash;
    }
    bool operator!=(const StencilState& rhs) const {
        return this->Hash != rhs.Hash;
    }
};

//------------------------------------------------------------------------------
/// depth and stencil state, packed into 64 bits: the two stencil states in
/// bits 0-31, the depth and common stencil fields (Hash) in bits 32-63
class DepthStencilState {
public:
    // The two faces are separate 16-bit records, each with its own Hash. Together with the 32-bit
    // union they make 8 bytes without padding, and Packed() combines them.
    StencilState StencilFront;
    StencilState StencilBack;
    union {
#pragma pack(push, 1)
        struct {
            uint32_t DepthCmpFunc : 5;
            uint32_t DepthWriteEnabled : 1;
            uint32_t StencilEnabled : 1;
            uint32_t StencilReadMask : 8;
            // An unnamed spare bit that puts StencilWriteMask at bit 16 and StencilRef at bit 24.
            // Removing it would shift both fields.
            uint32_t : 1;
            uint32_t StencilWriteMask : 8;
            uint32_t StencilRef : 8;
        };
#pragma pack(pop)
        // Covers the fields of this union only, not StencilFront and StencilBack. To compare or
        // key a complete state use operator== or Packed().
        uint32_t Hash;
    };

    DepthStencilState() {
        static_assert(sizeof(DepthStencilState) == 8, "DepthStencilState must be 64 bits");
        // Clears the unnamed bit too, which no field assignment reaches. The stencil members have
        // already been set by their own constructors.
        this->Hash = 0;
        // With an always-passing test and depth writes off, the default behaves as if there were
        // no depth buffer; a pipeline that needs depth testing must set both fields.
        this->DepthCmpFunc = CompareFunc::Always;
        this->DepthWriteEnabled = false;
        this->StencilEnabled = false;
        // Full masks let all eight stencil bits take part once StencilEnabled is set.
        this->StencilReadMask = 0xFF;
        this->StencilWriteMask = 0xFF;
        this->StencilRef = 0;
    }
    bool operator==(const DepthStencilState& rhs) const {
        // Three comparisons are needed because no single member spans the whole record.
        return (this->StencilFront == rhs.StencilFront) && (this->StencilBack == rhs.StencilBack) && (this->Hash == rhs.Hash);
    }
    bool operator!=(const DepthStencilState& rhs) const {
        return !(*this == rhs);
    }
    /// all 64 bits
    uint64_t Packed() const {
        // Each part is widened before its shift; a 16-bit value would otherwise be promoted to
        // int, too narrow for these shifts. With low-bit-first fields a default state has 0x7000
        // for each face and 0x00FF7F87 for the rest, which gives 0x00FF7F8770007000.
        return uint64_t(this->StencilFront.Hash) | (uint64_t(this->StencilBack.Hash) << 16) | (uint64_t(this->Hash) << 32);
    }
};

//------------------------------------------------------------------------------
/// rasterizer state, packed into 16 bits
class RasterizerState {
public:
    union {
#pragma pack(push, 1)
        struct {
            uint16_t CullFaceEnabled : 1;
            uint16_t ScissorTestEnabled : 1;
            uint16_t DitherEnabled : 1;
            // Spare bit that places CullFace at bit 4.
            uint16_t : 1;
            uint16_t CullFace : 3;
            // Four bits, so the largest count that can be stored is 15.
            uint16_t SampleCount : 4;
        };
#pragma pack(pop)
        uint16_t Hash;
    };

    RasterizerState() {
        static_assert(sizeof(RasterizerState) == 2, "RasterizerState must be 16 bits");
        // Zeroes the spare bit and the five unused top bits before the fields are written. With
        // low-bit-first fields the defaults then add up to 4 (dither) + 16 (cull back) + 128 (one
        // sample) = 148.
        this->Hash = 0;
        this->CullFaceEnabled = false;
        this->ScissorTestEnabled = false;
        this->DitherEnabled = true;
        // Takes effect only when CullFaceEnabled is set, but it is always part of Hash: two states
        // with culling off and different faces compare unequal.
        this->CullFace = Face::Back;
        this->SampleCount = 1;
    }
    bool operator==(const RasterizerState& rhs) const {
        return this->Hash == rhs.Hash;
    }
    bool operator!=(const RasterizerState& rhs) const {
        return this->Hash != rhs.Hash;
    }
};

//------------------------------------------------------------------------------
/// texture sampler state, packed into 16 bits
class SamplerState {
public:
    union {
#pragma pack(push, 1)
        struct {
            // Wrap modes take two bits each and filters three, 12 bits in all; store real modes
            // only, since the invalid wrap code does not fit.
            uint16_t WrapU : 2;
            uint16_t WrapV : 2;
            uint16_t WrapW : 2;
            uint16_t MagFilter : 3;
            uint16_t MinFilter : 3;
        };
#pragma pack(pop)
        uint16_t Hash;
    };

    SamplerState() {
        static_assert(sizeof(SamplerState) == 2, "SamplerState must be 16 bits");
        // Keeps the four unused top bits at zero, so that equal samplers have equal words.
        // Defaults of Repeat (1) in the three wrap fields give 1 + 4 + 16 = 21.
        this->Hash = 0;
        this->WrapU = TextureWrapMode::Repeat;
        this->WrapV = TextureWrapMode::Repeat;
        this->WrapW = TextureWrapMode::Repeat;
        this->MagFilter = TextureFilterMode::Nearest;
        // Without a mipmap mode only the base level is sampled; choose one of the mipmap filters
        // to use the smaller levels.
        this->MinFilter = TextureFilterMode::Nearest;
    }
    bool operator==(const SamplerState& rhs) const {
        return this->Hash == rhs.Hash;
    }
    bool operator!=(const SamplerState& rhs) const {
        return this->Hash != rhs.Hash;
    }
};

//------------------------------------------------------------------------------
/// how a render pass starts: per attachment clear, keep ("load") or don't care
class PassAction {
public:
    // One clear colour per attachment. A value stays stored even when the attachment's clear bit
    // is off.
    glm::vec4 Color[GfxConfig::MaxNumColorAttachments];
    float Depth = 1.0f;
    uint8_t Stencil = 0;

    // Colour attachment i has its clear bit at position i and its load bit at i + 4, which lets
    // the setters shift ClearC0 and LoadC0 by the index. Depth-stencil uses bits 8 and 9. The
    // layout is built for four colour attachments; a fifth would run into the load bits.
    enum Flag : uint16_t {
        ClearC0 = (1 << 0),
        ClearC1 = (1 << 1),
        ClearC2 = (1 << 2),
        ClearC3 = (1 << 3),
        ClearDS = (1 << 8),
        LoadC0 = (1 << 4),
        LoadC1 = (1 << 5),
        LoadC2 = (1 << 6),
        LoadC3 = (1 << 7),
        LoadDS = (1 << 9),

        // For testing whether a pass clears anything: Flags & ClearAny is nonzero if at least one
        // clear bit is set.
        ClearAny = ClearC0 | ClearC1 | ClearC2 | ClearC3 | ClearDS,
    };
    // Starts with all clear bits and no load bits: 15 + 256 = 271.
    uint16_t Flags = ClearC0 | ClearC1 | ClearC2 | ClearC3 | ClearDS;

    PassAction();

    /// clear all colour attachments to one colour, and depth-stencil
    static PassAction Clear(const glm::vec4& color = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), float depth = 1.0f, uint8_t stencil = 0);
    /// clear colour attachments to the listed colours (at most four), and depth-stencil
    static PassAction Clear(std::initializer_list<glm::vec4> colors, float depth = 1.0f, uint8_t stencil = 0);
    /// keep the previous content of every attachment
    static PassAction Load();
    /// leave every attachment undefined
    static PassAction DontCare();

    // The setters change this object and return it, so calls can be chained:
    // PassAction::Load().ClearColor(0, c) keeps every attachment except the first. Each touches
    // its own attachment only, and for the same attachment the last call wins.
    PassAction& ClearColor(int index, const glm::vec4& color);
    PassAction& ClearDepthStencil(float depth, uint8_t stencil);
    PassAction& LoadColor(int index);
    PassAction& LoadDepthStencil();
    PassAction& DontCareColor(int index);
    PassAction& DontCareDepthStencil();
};

//------------------------------------------------------------------------------
/// attributes of the display or of the render pass being drawn
class DisplayAttrs {
public:
    int WindowWidth = 0;
    int WindowHeight = 0;
    int WindowPosX = 0;
    int WindowPosY = 0;
    // Kept apart from the window size, because the two differ on displays whose DevicePixelRatio
    // is not 1.
    int FramebufferWidth = 0;
    int FramebufferHeight = 0;
    double DevicePixelRatio = 1.0;
    PixelFormat::Code ColorPixelFormat = PixelFormat::RGBA8;
    PixelFormat::Code DepthPixelFormat = PixelFormat::DEPTHSTENCIL;
    int SampleCount = 1;
    bool Windowed = true;
    int SwapInterval = 1;
    String WindowTitle;
};

//------------------------------------------------------------------------------
/// a range of vertices or indices drawn in one call
class PrimitiveGroup {
public:
    // First element of the range, counted in vertices or indices and not in bytes or primitives.
    // Three separate triangles need NumElements 9; a strip of three needs 5.
    int BaseElement = 0;
    int NumElements = 0;

    PrimitiveGroup() {}
    PrimitiveGroup(int baseElement, int numElements) : BaseElement(baseElement), NumElements(numElements) {}
};

//------------------------------------------------------------------------------
/// where each face and mip level of a texture's pixel data lies in one data block
class ImageDataAttrs {
public:
    // A cube texture has six faces; other images use fewer rows of the tables.
    static constexpr int MaxNumFaces = 6;
    int NumFaces = 0;
    int NumMipMaps = 0;
    // Indexed by face first and mip level second, as is Sizes. Entries start at 0, so NumFaces and
    // NumMipMaps, not the values, tell which ones are in use.
    int Offsets[MaxNumFaces][GfxConfig::MaxNumTextureMipMaps] = {};
    int Sizes[MaxNumFaces][GfxConfig::MaxNumTextureMipMaps] = {};
};

//------------------------------------------------------------------------------
/// the layout of one vertex in a vertex buffer: components packed without gaps
class VertexLayout {
public:
    // A pair of attribute and format, each narrowed to one byte; the getters cast back to the enum
    // types.
    class Component {
    public:
        Component() {}
        Component(VertexAttr::Code attr, VertexFormat::Code format) : Attr(uint8_t(attr)), Format(uint8_t(format)) {}
        // Looks at the attribute only; the format is not checked.
        bool IsValid() const { return VertexAttr::InvalidVertexAttr != VertexAttr::Code(this->Attr); }
        // Needs a real format: a default-constructed component has InvalidVertexFormat, which
        // VertexFormat::ByteSize() reports as an error.
        int ByteSize() const { return VertexFormat::ByteSize(VertexFormat::Code(this->Format)); }
        VertexAttr::Code GetAttr() const { return VertexAttr::Code(this->Attr); }
        VertexFormat::Code GetFormat() const { return VertexFormat::Code(this->Format); }

        uint8_t Attr = VertexAttr::InvalidVertexAttr;
        uint8_t Format = VertexFormat::InvalidVertexFormat;
    };

    uint8_t StepFunction = VertexStepFunction::PerVertex;
    // Number of instances drawn before the data advances, meaningful for PerInstance.
    uint8_t StepRate = 1;

    VertexLayout();
    // Lets a layout be written as a braced list of attribute and format pairs, in the order they
    // lie in memory.
    VertexLayout(std::initializer_list<Component> l);

    /// back to an empty per-vertex layout
    VertexLayout& Clear();
    bool Empty() const;
    VertexLayout& Add(const Component& comp);
    // Returns the layout for chaining, like the other overloads, which all end in Add(const
    // Component&).
    VertexLayout& Add(VertexAttr::Code attr, VertexFormat::Code format);
    VertexLayout& Add(std::initializer_list<Component> l);
    /// step per instance at rate 1
    VertexLayout& EnableInstancing();

    int NumComponents() const { return this->numComps; }
    // The index must be below NumComponents(); slots past that hold default components, whose
    // IsValid() is false.
    const Component& ComponentAt(int index) const { return this->comps[index]; }
    /// component index of an attribute, or -1
    int ComponentIndexByVertexAttr(VertexAttr::Code attr) const { return this->attrCompIndices[attr]; }
    /// size of one vertex in bytes
    int ByteSize() const { return this->byteSize; }
    // Distance in bytes from the start of the vertex, for an index below NumComponents().
    int ComponentByteOffset(int index) const { return this->byteOffsets[index]; }
    // The attribute is used directly as index, so it must be below NumVertexAttrs.
    bool Contains(VertexAttr::Code attr) const { return -1 != this->attrCompIndices[attr]; }

private:
    Component comps[GfxConfig::MaxNumVertexLayoutComponents];
    // Offsets and the total size are single bytes, so a vertex must stay within 255 bytes.
    uint8_t byteOffsets[GfxConfig::MaxNumVertexLayoutComponents];
    // Reverse lookup from attribute to position in comps, -1 where the attribute is absent. It is
    // signed for that reason, and Clear() fills it.
    int8_t attrCompIndices[VertexAttr::NumVertexAttrs];
    uint8_t numComps = 0;
    uint8_t byteSize = 0;
};

} // namespace Oryol
