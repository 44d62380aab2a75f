//------------------------------------------------------------------------------
//  GfxTypes.cc
//------------------------------------------------------------------------------
#include "Gfx/GfxTypes.h"
#include "Core/Assertion.h"
#include <cstring>

namespace Oryol {

//------------------------------------------------------------------------------
int
IndexType::ByteSize(IndexType::Code c) {
    switch (c) {
        // None is a legal argument here and gives 0; the count and invalid codes end in the error
        // branch.
        case None:
            return 0;
        case Index16:
            return 2;
        case Index32:
            return 4;
        default:
            o_error("IndexType::ByteSize() called with invalid type!\n");
    }
}

//------------------------------------------------------------------------------
const char*
PrimitiveType::ToString(PrimitiveType::Code c) {
    switch (c) {
        case Points:
            return "Points";
        case Lines:
            return "Lines";
        case LineStrip:
            return "LineStrip";
        case Triangles:
            return "Triangles";
        case TriangleStrip:
            return "TriangleStrip";
        default:
            o_error("PrimitiveType::ToString(): invalid value!\n");
    }
}

//------------------------------------------------------------------------------
static const char* const vertexAttrNames[VertexAttr::NumVertexAttrs] = {
    "position", "normal",  "texcoord0", "texcoord1", "texcoord2", "texcoord3", "tangent",   "binormal",
    "weights",  "indices", "color0",    "color1",    "instance0", "instance1", "instance2", "instance3",
};

// Uses the code as index into vertexAttrNames, so the table must list its names in enum order.
// FromString() searches the same table, which makes the two exact inverses.
const char*
VertexAttr::ToString(VertexAttr::Code c) {
    // The enum is signed, so both ends are checked; this also rejects NumVertexAttrs and
    // InvalidVertexAttr.
    if ((c < 0) || (c >= NumVertexAttrs)) {
        o_error("VertexAttr::ToString(): invalid value!\n");
    }
    return vertexAttrNames[c];
}

//------------------------------------------------------------------------------
VertexAttr::Code
VertexAttr::FromString(const char* str) {
    // strcmp() on a null pointer is undefined, so null skips the search and gets the same answer
    // as an unknown name.
    if (str) {
        for (int i = 0; i < NumVertexAttrs; i++) {
            if (0 == std::strcmp(str, vertexAttrNames[i])) {
                return VertexAttr::Code(i);
            }
        }
    }
    return InvalidVertexAttr;
}

//------------------------------------------------------------------------------
static const struct {
    // One row per VertexFormat code, in enum order, since both lookups below index by code. A size
    // is the sum of the elements: Short4 is 4 * 2 = 8 bytes, and Int10_2N packs 10 + 10 + 10 + 2
    // bits into 4 bytes.
    const char* name;
    int byteSize;
} vertexFormatInfo[VertexFormat::NumVertexFormats] = {
    {"Float", 4},   {"Float2", 8}, {"Float3", 12}, {"Float4", 16}, {"Byte4", 4},   {"Byte4N", 4},   {"UByte4", 4},
    {"Ubyte4N", 4}, {"Short2", 4}, {"Short2N", 4}, {"Short4", 8},  {"Short4N", 8}, {"Int10_2N", 4},
};

int
VertexFormat::ByteSize(VertexFormat::Code c) {
    if ((c < 0) || (c >= NumVertexFormats)) {
        o_error("VertexFormat::ByteSize() called with invalid format!\n");
    }
    return vertexFormatInfo[c].byteSize;
}

const char*
VertexFormat::ToString(VertexFormat::Code c) {
    if ((c < 0) || (c >= NumVertexFormats)) {
        o_error("VertexFormat::ToString(): invalid value!\n");
    }
    return vertexFormatInfo[c].name;
}

//------------------------------------------------------------------------------
bool
PixelFormat::IsValidRenderTargetColorFormat(PixelFormat::Code c) {
    // An allow-list: a format added to the enum is refused as a colour target until it is named
    // here.
    return (RGBA8 == c) || (R10G10B10A2 == c) || (RGBA32F == c) || (RGBA16F == c);
}

bool
PixelFormat::IsValidRenderTargetDepthFormat(PixelFormat::Code c) {
    return (DEPTH == c) || (DEPTHSTENCIL == c);
}

// Works by exclusion, unlike the render target test, so compressed formats pass as well.
bool
PixelFormat::IsValidTextureColorFormat(PixelFormat::Code c) {
    return (DEPTH != c) && (DEPTHSTENCIL != c);
}

bool
PixelFormat::IsValidTextureDepthFormat(PixelFormat::Code c) {
    return (DEPTH == c) || (DEPTHSTENCIL == c);
}

// True for DEPTH alone. DEPTHSTENCIL answers false here and true in IsDepthStencilFormat(), so
// code that wants either must ask both or use IsValidTextureDepthFormat().
bool
PixelFormat::IsDepthFormat(PixelFormat::Code c) {
    return DEPTH == c;
}

bool
PixelFormat::IsDepthStencilFormat(PixelFormat::Code c) {
    return DEPTHSTENCIL == c;
}

// ImagePitch() relies on this to count rows in blocks of four. A new compressed format has to be
// known both here and in the RowPitch() switch, or the row count and the row size would use
// different units.
bool
PixelFormat::IsCompressedFormat(PixelFormat::Code c) {
    return IsDXT(c) || IsPVRTC(c) || IsETC2(c);
}

bool
PixelFormat::IsDXT(PixelFormat::Code c) {
    return (DXT1 == c) || (DXT3 == c) || (DXT5 == c);
}

bool
PixelFormat::IsPVRTC(PixelFormat::Code c) {
    return (PVRTC2_RGB == c) || (PVRTC4_RGB == c) || (PVRTC2_RGBA == c) || (PVRTC4_RGBA == c);
}

bool
PixelFormat::IsETC2(PixelFormat::Code c) {
    return (ETC2_RGB8 == c) || (ETC2_SRGB8 == c);
}

//------------------------------------------------------------------------------
int
PixelFormat::ByteSize(PixelFormat::Code c) {
    switch (c) {
        case RGBA32F:
            return 16;
        case RGBA16F:
            return 8;
        case RGBA8:
        case R10G10B10A2:
        case R32F:
        case DEPTHSTENCIL:
            return 4;
        case RGB8:
            return 3;
        case RGBA4:
        case R5G6B5:
        case R5G5B5A1:
        case R16F:
        case RG8:
        case DEPTH:
            return 2;
        case R8:
            return 1;
        // Block-compressed formats have no whole number of bytes per pixel; RowPitch() handles
        // them in its own cases and so never asks for them here.
        default:
            o_error("PixelFormat::ByteSize(): cannot get byte size for compressed format!\n");
    }
}

//------------------------------------------------------------------------------
int8_t
PixelFormat::NumBits(PixelFormat::Code c, PixelChannel::Bits channel) {
    // The channel is compared for equality, not tested as a mask, so pass a single bit. A combined
    // value such as PixelChannel::RGB matches no channel and gives 0.
    const bool rgb = (PixelChannel::Red == channel) || (PixelChannel::Green == channel) || (PixelChannel::Blue == channel);
    const bool rgba = rgb || (PixelChannel::Alpha == channel);
    switch (c) {
        case RGBA8:
            return rgba ? 8 : 0;
        case RGB8:
            return rgb ? 8 : 0;
        case RGBA4:
            return rgba ? 4 : 0;
        case R5G6B5:
            if ((PixelChannel::Red == channel) || (PixelChannel::Blue == channel)) {
                return 5;
            }
            // Green gets the extra bit: 5 + 6 + 5 = 16 bits, the 2 bytes that ByteSize() reports.
            return (PixelChannel::Green == channel) ? 6 : 0;
        case R5G5B5A1:
            if (rgb) {
                return 5;
            }
            return (PixelChannel::Alpha == channel) ? 1 : 0;
        case R10G10B10A2:
            if (rgb) {
                return 10;
            }
            return (PixelChannel::Alpha == channel) ? 2 : 0;
        case RGBA32F:
            return rgba ? 32 : 0;
        case RGBA16F:
            return rgba ? 16 : 0;
        case R32F:
            return (PixelChannel::Red == channel) ? 32 : 0;
        case R16F:
            return (PixelChannel::Red == channel) ? 16 : 0;
        case RG8:
            return ((PixelChannel::Red == channel) || (PixelChannel::Green == channel)) ? 8 : 0;
        case R8:
            return (PixelChannel::Red == channel) ? 8 : 0;
        case DEPTH:
            return (PixelChannel::Depth == channel) ? 16 : 0;
        case DEPTHSTENCIL:
            // 24 depth bits and 8 stencil bits together fill the 4 bytes given by ByteSize().
            if (PixelChannel::Depth == channel) {
                return 24;
            }
            return (PixelChannel::Stencil == channel) ? 8 : 0;
        // Compressed formats end up here, since their channels have no fixed bit count per pixel.
        default:
            return 0;
    }
}

//------------------------------------------------------------------------------
int
PixelFormat::RowPitch(PixelFormat::Code c, int width) {
    int pitch;
    switch (c) {
        case DXT1:
        case ETC2_RGB8:
        case ETC2_SRGB8:
            // Rounds up to whole 4-pixel blocks of 8 bytes: width 10 gives (10 + 3) / 4 = 3
            // blocks, 24 bytes. The minimum below matters only when the width is 0, as width 1
            // already makes one block.
            pitch = ((width + 3) / 4) * 8;
            pitch = pitch < 8 ? 8 : pitch;
            break;
        case DXT3:
        // Same rounding as above with 16-byte blocks, so width 10 takes 48 bytes.
        case DXT5:
            pitch = ((width + 3) / 4) * 16;
            pitch = pitch < 16 ? 16 : pitch;
            break;
        case PVRTC4_RGB:
        case PVRTC4_RGBA:
        case PVRTC2_RGB:
        case PVRTC2_RGBA: {
            int blocks = width / 4;
            // A row holds no fewer than two blocks: width 4 gives one block, which is raised to
            // two, hence 16 bytes.
            pitch = (blocks < 2 ? 2 : blocks) * 8;
        } break;
        default:
            // No alignment padding is added, so an RGB8 row of width 5 is 15 bytes; an upload that
            // assumes 4-byte row alignment would expect 16.
            pitch = width * ByteSize(c);
            break;
    }
    return pitch;
}

//------------------------------------------------------------------------------
int
PixelFormat::ImagePitch(PixelFormat::Code c, int width, int height) {
    // For a compressed format a row is a row of blocks, matching what RowPitch() measures. DXT1 at
    // 10 by 10 has (10 + 3) / 4 = 3 rows of 24 bytes, 72 in total.
    int numRows = IsCompressedFormat(c) ? ((height + 3) / 4) : height;
    // Height 0 still counts as one row.
    if (numRows < 1) {
        numRows = 1;
    }
    return numRows * RowPitch(c, width);
}

//------------------------------------------------------------------------------
PassAction::PassAction() {
    // Sets opaque black; Depth, Stencil and Flags come from their initialisers in the class. A
    // default PassAction therefore clears everything, which is why the Clear() factories leave
    // Flags alone.
    for (auto& c : this->Color) {
        c = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

PassAction
PassAction::Clear(const glm::vec4& color, float depth, uint8_t stencil) {
    PassAction p;
    for (auto& c : p.Color) {
        c = color;
    }
    p.Depth = depth;
    p.Stencil = stencil;
    return p;
}

PassAction
PassAction::Clear(std::initializer_list<glm::vec4> colors, float depth, uint8_t stencil) {
    PassAction p;
    int i = 0;
    for (const auto& c : colors) {
        // Colours beyond the attachment limit are ignored. With fewer colours the remaining
        // attachments are still cleared, to the opaque black from the constructor.
        if (i >= GfxConfig::MaxNumColorAttachments) {
            break;
        }
        p.Color[i++] = c;
    }
    p.Depth = depth;
    p.Stencil = stencil;
    return p;
}

PassAction
PassAction::Load() {
    PassAction p;
    // Assigned rather than or-ed in, so that the clear bits set by the constructor disappear.
    p.Flags = LoadC0 | LoadC1 | LoadC2 | LoadC3 | LoadDS;
    return p;
}

PassAction
PassAction::DontCare() {
    PassAction p;
    // Neither a clear nor a load bit is what stands for "don't care".
    p.Flags = 0;
    return p;
}

PassAction&
PassAction::ClearColor(int index, const glm::vec4& color) {
    this->Color[index] = color;
    // Sets the clear bit and drops the load bit, so an attachment never has both after this call.
    // For index 2 the bits are 1 << 2 = 4 and 16 << 2 = 64. The index must be 0 to 3, as a larger
    // one would shift into another attachment's bits. The shifts produce int, hence the cast.
    this->Flags = uint16_t((this->Flags | (ClearC0 << index)) & ~(LoadC0 << index));
    return *this;
}

PassAction&
PassAction::ClearDepthStencil(float depth, uint8_t stencil) {
    this->Depth = depth;
    this->Stencil = stencil;
    // Depth and stencil share one clear bit and one load bit, so they cannot be treated
    // separately.
    this->Flags = uint16_t((this->Flags | ClearDS) & ~LoadDS);
    return *this;
}

PassAction&
PassAction::LoadColor(int index) {
    // The reverse of ClearColor(); the stored colour value stays as it was.
    this->Flags = uint16_t((this->Flags | (LoadC0 << index)) & ~(ClearC0 << index));
    return *this;
}

PassAction&
PassAction::LoadDepthStencil() {
    this->Flags = uint16_t((this->Flags | LoadDS) & ~ClearDS);
    return *this;
}

PassAction&
PassAction::DontCareColor(int index) {
    // Removes both bits of the attachment in one step: for index 1 the mask is (1 | 16) << 1 = 34.
    this->Flags = uint16_t(this->Flags & ~((ClearC0 | LoadC0) << index));
    return *this;
}

PassAction&
PassAction::DontCareDepthStencil() {
    this->Flags = uint16_t(this->Flags & ~(ClearDS | LoadDS));
    return *this;
}

//------------------------------------------------------------------------------
VertexLayout::VertexLayout() {
    // byteOffsets and attrCompIndices have no initialisers in the class, so Clear() must run
    // before the first Add() or lookup.
    this->Clear();
}

VertexLayout::VertexLayout(std::initializer_list<Component> l) {
    this->Clear();
    this->Add(l);
}

VertexLayout&
VertexLayout::Clear() {
    this->StepFunction = VertexStepFunction::PerVertex;
    this->StepRate = 1;
    for (auto& c : this->comps) {
        c = Component();
    }
    for (auto& o : this->byteOffsets) {
        o = 0;
    }
    for (auto& i : this->attrCompIndices) {
        // -1 means absent, because 0 is a valid component index.
        i = -1;
    }
    this->numComps = 0;
    this->byteSize = 0;
    return *this;
}

bool
VertexLayout::Empty() const {
    return 0 == this->numComps;
}

VertexLayout&
VertexLayout::Add(const Component& comp) {
    // numComps is the slot being filled and must be below MaxNumVertexLayoutComponents. It is
    // raised last because the lines in between still use it.
    this->comps[this->numComps] = comp;
    // The attribute serves as array index, so it must be a real slot, not InvalidVertexAttr. If an
    // attribute is added twice both components stay, and lookups find the later one.
    this->attrCompIndices[comp.Attr] = int8_t(this->numComps);
    // The offset is the size so far, so it must be stored before the size grows. Position as
    // Float3 and then TexCoord0 as Float2 get offsets 0 and 12, and the vertex ends at 20 bytes.
    this->byteOffsets[this->numComps] = this->byteSize;
    this->byteSize = uint8_t(this->byteSize + comp.ByteSize());
    this->numComps++;
    return *this;
}

VertexLayout&
VertexLayout::Add(VertexAttr::Code attr, VertexFormat::Code format) {
    return this->Add(Component(attr, format));
}

VertexLayout&
VertexLayout::Add(std::initializer_list<Component> l) {
    // Appends in list order to what is already there; the order decides the byte offsets.
    for (const auto& c : l) {
        this->Add(c);
    }
    return *this;
}

VertexLayout&
VertexLayout::EnableInstancing() {
    // Applies to the whole layout, not to single components. Clear() sets it back to per vertex,
    // so call this after any Clear().
    this->StepFunction = VertexStepFunction::PerInstance;
    this->StepRate = 1;
    return *this;
}

} // namespace Oryol
