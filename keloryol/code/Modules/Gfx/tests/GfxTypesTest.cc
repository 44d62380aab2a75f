//------------------------------------------------------------------------------
//  Graphics enumerations, packed render states, pitches, vertex layouts,
//  pass actions, and the GL type mapping (which needs no context).
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <functional>
#include "Gfx/GfxTypes.h"
#include "Gfx/private/gl/glLoader.h"
#include "Gfx/private/gl/glTypes.h"
#include "Resource/tests/LogCapture.h"

using namespace Oryol;
using namespace Oryol::_priv;
using ResourceTest::reportToStderr;

//------------------------------------------------------------------------------
TEST(GfxTypesTest, PackedStateDefaults) {
    // Set bits are 1, 14, 27 to 30, 40 and 41. Bits 27 to 30 are the colour write mask with its
    // four channels on, and bit 41 is an MRTCount of 1, since the next test reads that count from
    // bits 41 to 43. A default that changes, or a field that moves in the bit layout, shows up
    // here as a different number.
    EXPECT_EQ(0x30078004002ull, BlendState().Hash);
    EXPECT_EQ(0x7000, StencilState().Hash);
    // 148 is 0x94, that is bits 2, 4 and 7; the raster hash expected further down, 0x204, starts
    // from this value.
    EXPECT_EQ(148, RasterizerState().Hash);
    EXPECT_EQ(21, SamplerState().Hash);

    const DepthStencilState dss;
    EXPECT_EQ(0x7000, dss.StencilFront.Hash);
    EXPECT_EQ(0x7000, dss.StencilBack.Hash);
    EXPECT_EQ(uint32_t(CompareFunc::Always), dss.DepthCmpFunc);
    EXPECT_EQ(0xFFu, dss.StencilReadMask);
    EXPECT_EQ(0xFFu, dss.StencilWriteMask);
    // The low half holds the two 16-bit stencil hashes side by side, 0x7000 twice. Above them 7 <<
    // 32 is the depth compare code, 0xFF << 39 gives the 0x7F80 pattern and 0xFF << 48 the write
    // mask. The top byte is the stencil reference, 0 by default.
    EXPECT_EQ(0u, dss.StencilRef);
    // bits 32-36 compare, 39-46 read mask, 48-55 write mask
    EXPECT_EQ(0x00FF7F8770007000ull, dss.Packed());
}

TEST(GfxTypesTest, PackedStateFieldsAndEquality) {
    BlendState a, b;
    EXPECT_EQ(a, b);
    // The assignment replaces the whole mask instead of adding to it, so alpha drops out while the
    // three colour channels stay set.
    b.ColorWriteMask = PixelChannel::RGB;
    EXPECT_NE(a, b);
    // red, green, blue are bits 28-30; alpha bit 27 is gone
    EXPECT_EQ(a.Hash & ~(uint64_t(1) << 27), b.Hash);

    BlendState c;
    c.BlendEnabled = true;
    c.SrcFactorRGB = BlendFactor::SrcAlpha;
    c.DstFactorRGB = BlendFactor::OneMinusSrcAlpha;
    c.MRTCount = 4;
    // Reads the raw bits instead of the field, which pins the position: the RGB destination factor
    // takes five bits from bit 6. Neighbouring fields were given non-default values too, so an
    // overlap between them would disturb the result.
    EXPECT_EQ(uint64_t(BlendFactor::OneMinusSrcAlpha), (c.Hash >> 6) & 0x1F);
    EXPECT_EQ(4u, (c.Hash >> 41) & 0x7);

    DepthStencilState d1, d2;
    d2.StencilBack.PassOp = StencilOp::Replace;
    // Only the back face differs, so this fails if the comparison stops after the front face or
    // the depth fields.
    EXPECT_NE(d1, d2);
    // Takes back the Replace operation, leaving the reference value as the single difference for
    // the XOR below.
    d2 = d1;
    d2.StencilRef = 0x80;
    EXPECT_NE(d1, d2);
    // XOR cancels the equal fields, so what remains is the reference alone, in bits 56 to 63. The
    // value 0x80 reaches bit 63, and the cast to 64 bits has to come before the shift, as shifting
    // an int by 56 is undefined.
    EXPECT_EQ(uint64_t(0x80) << 56, d2.Packed() ^ d1.Packed());

    RasterizerState r;
    r.SampleCount = 4;
    r.CullFace = Face::Front;
    // From the default 0x94, the sample count going from 1 to 4 moves bit 7 to bit 9 (4 << 7 is
    // 0x200), and Front as the cull face clears bit 4. Bit 2 stays, which gives 0x204.
    EXPECT_EQ(0x204u, r.Hash);

    SamplerState s;
    s.MinFilter = TextureFilterMode::LinearMipmapLinear;
    // LinearMipmapLinear has code 5 and the minification filter starts at bit 9. OR is enough for
    // the expected value because the default hash 21 has nothing set from bit 9 upwards.
    EXPECT_EQ(21u | (5u << 9), s.Hash);
}

//------------------------------------------------------------------------------
TEST(GfxTypesTest, PitchesOfCompressedAndPlainFormats) {
    // Row pitch is in bytes. Block formats count rows of 4 x 4 blocks and round partial blocks up:
    // DXT5 at 9 x 4 is 3 blocks of 16 bytes, 48 for the single block row, and DXT3 at 1 x 5 is one
    // block wide and two block rows high, 16 and 32. Plain formats are not padded: RGB8 at width 5
    // gives 15, not 16. A height of 0 counts as one row, as RGBA8 at 4 x 0 shows with an image
    // pitch of 16.
    struct {
        PixelFormat::Code fmt;
        int w;
        int h;
        int row;
        int image;
    } cases[] = {
        {PixelFormat::DXT1, 1, 1, 8, 8},          {PixelFormat::DXT1, 4, 1, 8, 8},
        {PixelFormat::DXT1, 8, 8, 16, 32},        {PixelFormat::DXT5, 9, 4, 48, 48},
        {PixelFormat::DXT3, 1, 5, 16, 32},        {PixelFormat::ETC2_RGB8, 5, 5, 16, 32},
        {PixelFormat::PVRTC4_RGBA, 4, 4, 16, 16}, {PixelFormat::PVRTC2_RGB, 32, 8, 64, 128},
        {PixelFormat::RGB8, 5, 2, 15, 30},        {PixelFormat::RGBA8, 4, 0, 16, 16},
        {PixelFormat::RGBA32F, 3, 2, 48, 96},     {PixelFormat::R8, 7, 3, 7, 21},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.row, PixelFormat::RowPitch(c.fmt, c.w)) << int(c.fmt) << " w=" << c.w;
        EXPECT_EQ(c.image, PixelFormat::ImagePitch(c.fmt, c.w, c.h)) << int(c.fmt) << " " << c.w << "x" << c.h;
    }
}

TEST(GfxTypesTest, ChannelBitsAndFormatPredicates) {
    EXPECT_EQ(8, PixelFormat::NumBits(PixelFormat::RGBA8, PixelChannel::Alpha));
    // A channel the format does not have gives 0 bits instead of an error, so callers can probe
    // for alpha or stencil this way.
    EXPECT_EQ(0, PixelFormat::NumBits(PixelFormat::RGB8, PixelChannel::Alpha));
    EXPECT_EQ(6, PixelFormat::NumBits(PixelFormat::R5G6B5, PixelChannel::Green));
    EXPECT_EQ(1, PixelFormat::NumBits(PixelFormat::R5G5B5A1, PixelChannel::Alpha));
    EXPECT_EQ(2, PixelFormat::NumBits(PixelFormat::R10G10B10A2, PixelChannel::Alpha));
    EXPECT_EQ(0, PixelFormat::NumBits(PixelFormat::R8, PixelChannel::Green));
    // Compressed formats have no per-channel bits to report, so even red gives 0 here.
    EXPECT_EQ(0, PixelFormat::NumBits(PixelFormat::DXT1, PixelChannel::Red));
    EXPECT_EQ(24, PixelFormat::NumBits(PixelFormat::DEPTHSTENCIL, PixelChannel::Depth));
    EXPECT_EQ(8, PixelFormat::NumBits(PixelFormat::DEPTHSTENCIL, PixelChannel::Stencil));
    EXPECT_EQ(0, PixelFormat::NumBits(PixelFormat::DEPTH, PixelChannel::Stencil));

    EXPECT_TRUE(PixelFormat::IsValidTextureColorFormat(PixelFormat::InvalidPixelFormat));
    EXPECT_FALSE(PixelFormat::IsValidTextureColorFormat(PixelFormat::DEPTH));
    EXPECT_TRUE(PixelFormat::IsValidRenderTargetColorFormat(PixelFormat::RGBA16F));
    EXPECT_FALSE(PixelFormat::IsValidRenderTargetColorFormat(PixelFormat::RGB8));
    for (int i = 0; i < PixelFormat::NumPixelFormats; i++) {
        const auto fmt = PixelFormat::Code(i);
        // The ranges are written as enumerator numbers, so inserting or reordering pixel formats
        // shifts them and this line has to follow.
        const bool compressed = (i >= 12 && i <= 14) || (i >= 17 && i <= 22);
        EXPECT_EQ(compressed, PixelFormat::IsCompressedFormat(fmt)) << i;
        // The three family predicates together must cover exactly the compressed codes. A new
        // family that is added to IsCompressedFormat alone would fail here.
        EXPECT_EQ(compressed, PixelFormat::IsDXT(fmt) || PixelFormat::IsPVRTC(fmt) || PixelFormat::IsETC2(fmt)) << i;
    }
    EXPECT_EQ(16, PixelFormat::ByteSize(PixelFormat::RGBA32F));
    // Two bytes agree with the 16-bit depth renderbuffer format expected in the GL mapping test
    // below.
    EXPECT_EQ(2, PixelFormat::ByteSize(PixelFormat::DEPTH));
}

TEST(GfxTypesTest, EnumerationTexts) {
    EXPECT_STREQ("TriangleStrip", PrimitiveType::ToString(PrimitiveType::TriangleStrip));
    EXPECT_STREQ("texcoord0", VertexAttr::ToString(VertexAttr::TexCoord0));
    EXPECT_STREQ("instance3", VertexAttr::ToString(VertexAttr::Instance3));
    EXPECT_STREQ("Ubyte4N", VertexFormat::ToString(VertexFormat::UByte4N));
    EXPECT_STREQ("UByte4", VertexFormat::ToString(VertexFormat::UByte4));
    EXPECT_EQ(VertexAttr::Color1, VertexAttr::FromString("color1"));
    // Matching is case-sensitive: the known names are lower case, such as color1, so the capital P
    // makes this an unknown name. Unknown text and a null pointer both end in the invalid code,
    // without an abort.
    EXPECT_EQ(VertexAttr::InvalidVertexAttr, VertexAttr::FromString("Position"));
    EXPECT_EQ(VertexAttr::InvalidVertexAttr, VertexAttr::FromString(nullptr));
    // These sentinels follow the real enumerators, so adding a vertex attribute, vertex format or
    // pixel format changes the number expected here.
    EXPECT_EQ(17, VertexAttr::InvalidVertexAttr);
    EXPECT_EQ(14, VertexFormat::InvalidVertexFormat);
    EXPECT_EQ(24, PixelFormat::InvalidPixelFormat);
    EXPECT_EQ(12, VertexFormat::ByteSize(VertexFormat::Float3));
    // Three 10-bit fields and one 2-bit field share 32 bits, hence 4 bytes for four components.
    EXPECT_EQ(4, VertexFormat::ByteSize(VertexFormat::Int10_2N));
    EXPECT_EQ(4, IndexType::ByteSize(IndexType::Index32));
    // None is a legal index type meaning no index data, so it has a size of 0, whereas
    // InvalidIndexType aborts in the death test that follows.
    EXPECT_EQ(0, IndexType::ByteSize(IndexType::None));
}

TEST(GfxTypesDeathTest, LookupsOfInvalidCodesAbort) {
    // Calls are wrapped in functions so that one loop can run them inside EXPECT_DEATH. The
    // messages are regular expressions, which is why the parentheses are escaped. RowPitch with an
    // invalid format expects the ByteSize message: that code belongs to no block family and falls
    // through to the plain per-pixel size.
    struct {
        std::function<void()> call;
        const char* msg;
    } cases[] = {
        {[] { IndexType::ByteSize(IndexType::InvalidIndexType); }, "IndexType::ByteSize\\(\\) called with invalid type!"},
        {[] { PrimitiveType::ToString(PrimitiveType::InvalidPrimitiveType); }, "PrimitiveType::ToString\\(\\): invalid value!"},
        {[] { VertexAttr::ToString(VertexAttr::NumVertexAttrs); }, "VertexAttr::ToString\\(\\): invalid value!"},
        {[] { VertexFormat::ToString(VertexFormat::InvalidVertexFormat); }, "VertexFormat::ToString\\(\\): invalid value!"},
        {[] { VertexFormat::ByteSize(VertexFormat::NumVertexFormats); },
         "VertexFormat::ByteSize\\(\\) called with invalid format!"},
        {[] { PixelFormat::ByteSize(PixelFormat::DXT1); }, "cannot get byte size for compressed format!"},
        {[] { PixelFormat::RowPitch(PixelFormat::InvalidPixelFormat, 4); }, "cannot get byte size for compressed format!"},
    };
    for (const auto& c : cases) {
        // The statement runs in a child process and the pattern is matched against that child's
        // stderr. The log therefore has to be directed there inside the statement, before the
        // failing call.
        EXPECT_DEATH(
            {
                reportToStderr();
                c.call();
            },
            c.msg);
    }
}

//------------------------------------------------------------------------------
TEST(VertexLayoutTest, ComponentsArePackedInOrder) {
    // Float3 takes 12 bytes and Float2 takes 8, so the second component starts at 12 and the
    // stride is 20.
    VertexLayout layout({{VertexAttr::Position, VertexFormat::Float3}, {VertexAttr::TexCoord0, VertexFormat::Float2}});
    EXPECT_EQ(2, layout.NumComponents());
    EXPECT_EQ(20, layout.ByteSize());
    EXPECT_EQ(0, layout.ComponentByteOffset(0));
    EXPECT_EQ(12, layout.ComponentByteOffset(1));
    // Walks the complete attribute range to prove that the reverse lookup gives -1 for absent
    // attributes. A lookup table left at zero would wrongly point them at component 0.
    for (int attr = 0; attr < VertexAttr::NumVertexAttrs; attr++) {
        const int expected = (attr == VertexAttr::Position) ? 0 : (attr == VertexAttr::TexCoord0) ? 1 : -1;
        EXPECT_EQ(expected, layout.ComponentIndexByVertexAttr(VertexAttr::Code(attr))) << attr;
    }
    EXPECT_TRUE(layout.Contains(VertexAttr::TexCoord0));
    EXPECT_FALSE(layout.Contains(VertexAttr::Normal));
    EXPECT_TRUE(layout.ComponentAt(1).IsValid());
    // Index 2 is one past the last component here, and reading it yields an invalid component
    // rather than stale data.
    EXPECT_FALSE(layout.ComponentAt(2).IsValid());
    EXPECT_EQ(VertexAttr::InvalidVertexAttr, layout.ComponentAt(2).GetAttr());

    // an attribute added twice keeps both; the index names the later one
    layout.Add(VertexAttr::Position, VertexFormat::UByte4N);
    EXPECT_EQ(3, layout.NumComponents());
    EXPECT_EQ(2, layout.ComponentIndexByVertexAttr(VertexAttr::Position));
    // The four bytes of UByte4N are appended to the previous 20; the earlier Position still takes
    // up its space.
    EXPECT_EQ(24, layout.ByteSize());

    const VertexLayout copy = layout;
    EXPECT_EQ(24, copy.ByteSize());
    // Offsets travel with the copy: the third component starts where the first two end, at 12 + 8.
    EXPECT_EQ(20, copy.ComponentByteOffset(2));
}

TEST(VertexLayoutTest, ClearRestoresPerVertexStepping) {
    VertexLayout layout;
    EXPECT_TRUE(layout.Empty());
    layout.Add(VertexAttr::Instance0, VertexFormat::Float4).EnableInstancing();
    EXPECT_EQ(VertexStepFunction::PerInstance, layout.StepFunction);
    // A rate other than 1 is needed to show that Clear resets it, along with the step function,
    // components, size and reverse lookup.
    layout.StepRate = 3;
    layout.Clear();
    EXPECT_EQ(VertexStepFunction::PerVertex, layout.StepFunction);
    EXPECT_EQ(1, layout.StepRate);
    EXPECT_TRUE(layout.Empty());
    EXPECT_EQ(0, layout.ByteSize());
    EXPECT_EQ(-1, layout.ComponentIndexByVertexAttr(VertexAttr::Instance0));
}

//------------------------------------------------------------------------------
TEST(PassActionTest, FlagsPerAttachment) {
    // Bits 0 to 3 clear colour attachments 0 to 3, bits 4 to 7 load them, bit 8 clears depth and
    // stencil and bit 9 loads them. No bit for an attachment means its content does not matter, so
    // DontCare is 0.
    EXPECT_EQ(0x10F, PassAction().Flags);
    EXPECT_EQ(1.0f, PassAction().Depth);
    EXPECT_EQ(glm::vec4(0, 0, 0, 1), PassAction().Color[3]);
    EXPECT_EQ(0x2F0, PassAction::Load().Flags);
    EXPECT_EQ(0, PassAction::DontCare().Flags);

    PassAction p = PassAction::Load();
    p.ClearColor(2, glm::vec4(1, 0, 0, 1));
    // Clearing and loading exclude each other: ClearColor(2) takes load bit 6 away from 0x2F0 and
    // sets clear bit 2, giving 0x2B4.
    EXPECT_EQ(0x2B4, p.Flags);
    EXPECT_EQ(glm::vec4(1, 0, 0, 1), p.Color[2]);

    p.ClearDepthStencil(0.5f, 7).LoadColor(2).DontCareColor(0);
    // Step by step from 0x2B4: depth and stencil switch from load to clear, 0x1B4; attachment 2
    // goes back to load, 0x1F0; attachment 0 loses its load bit, 0x1E0.
    EXPECT_EQ(0x1E0, p.Flags);
    EXPECT_EQ(0.5f, p.Depth);
    EXPECT_EQ(7, p.Stencil);
    p.LoadDepthStencil();
    EXPECT_EQ(0x2E0, p.Flags);
    p.DontCareDepthStencil();
    // Both depth-stencil bits are gone, while the load bits of attachments 1 to 3 are untouched.
    EXPECT_EQ(0x0E0, p.Flags);

    const PassAction all = PassAction::Clear(glm::vec4(0.25f), 0.0f, 3);
    EXPECT_EQ(0x10F, all.Flags);
    EXPECT_EQ(glm::vec4(0.25f), all.Color[3]);
    // The list fills attachments from 0 upwards. Those beyond its end keep the default opaque
    // black, as attachment 2 shows.
    const PassAction listed = PassAction::Clear({glm::vec4(1), glm::vec4(2)}, 1.0f, 0);
    EXPECT_EQ(glm::vec4(2), listed.Color[1]);
    EXPECT_EQ(glm::vec4(0, 0, 0, 1), listed.Color[2]);
}

//------------------------------------------------------------------------------
TEST(GlTypesTest, DesktopMapping) {
    EXPECT_EQ(uint32_t(GL_RED), glTypes::asGLTexImageFormat(PixelFormat::R8));
    EXPECT_EQ(uint32_t(GL_R8), glTypes::asGLTexImageInternalFormat(PixelFormat::R8));
    EXPECT_EQ(uint32_t(GL_RGB5), glTypes::asGLTexImageInternalFormat(PixelFormat::R5G6B5));
    EXPECT_EQ(uint32_t(GL_DEPTH24_STENCIL8), glTypes::asGLTexImageInternalFormat(PixelFormat::DEPTHSTENCIL));
    EXPECT_EQ(uint32_t(GL_DEPTH_STENCIL), glTypes::asGLTexImageFormat(PixelFormat::DEPTHSTENCIL));
    EXPECT_EQ(uint32_t(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), glTypes::asGLTexImageInternalFormat(PixelFormat::DXT5));
    EXPECT_EQ(uint32_t(GL_UNSIGNED_INT_24_8), glTypes::asGLTexImageType(PixelFormat::DEPTHSTENCIL));
    EXPECT_EQ(uint32_t(GL_HALF_FLOAT), glTypes::asGLTexImageType(PixelFormat::R16F));
    EXPECT_EQ(uint32_t(GL_DEPTH_COMPONENT16), glTypes::asGLRenderbufferFormat(PixelFormat::DEPTH));
    EXPECT_EQ(uint32_t(GL_UNSIGNED_SHORT), glTypes::asGLIndexType(IndexType::Index16));
    EXPECT_EQ(uint32_t(GL_LINE_STRIP), glTypes::asGLPrimitiveType(PrimitiveType::LineStrip));
    // The primitive mode reduces strips to their basic primitive, unlike asGLPrimitiveType, which
    // keeps the strip.
    EXPECT_EQ(uint32_t(GL_LINES), glTypes::asGLPrimitiveMode(PrimitiveType::LineStrip));
    EXPECT_EQ(uint32_t(GL_TRIANGLES), glTypes::asGLPrimitiveMode(PrimitiveType::TriangleStrip));
    EXPECT_EQ(uint32_t(GL_FRAGMENT_SHADER), glTypes::asGLShaderType(ShaderStage::FS));
    EXPECT_EQ(uint32_t(GL_LINEAR_MIPMAP_NEAREST), glTypes::asGLTexFilterMode(TextureFilterMode::LinearMipmapNearest));
    EXPECT_EQ(uint32_t(GL_MIRRORED_REPEAT), glTypes::asGLTexWrapMode(TextureWrapMode::MirroredRepeat));
    EXPECT_EQ(uint32_t(GL_TEXTURE_RECTANGLE), glTypes::asGLTextureTarget(TextureType::TextureRectangle));
    EXPECT_EQ(uint32_t(GL_STREAM_DRAW), glTypes::asGLBufferUsage(Usage::Stream));
    EXPECT_EQ(uint32_t(GL_TEXTURE_CUBE_MAP_POSITIVE_Z), glTypes::asGLCubeFaceTarget(4));
    // Faces run from 0 to 5 in GL order, so 4 is positive Z. An index past the end does not abort
    // but gives the last face, negative Z.
    EXPECT_EQ(uint32_t(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z), glTypes::asGLCubeFaceTarget(7));

    // These tables are indexed directly by the enumerator's code, so their entries must stay in
    // the order of the enumerations.
    EXPECT_EQ(uint32_t(GL_LEQUAL), glTypes::compareFuncTable[CompareFunc::LessEqual]);
    EXPECT_EQ(uint32_t(GL_INCR_WRAP), glTypes::stencilOpTable[StencilOp::IncrWrap]);
    EXPECT_EQ(uint32_t(GL_ONE_MINUS_CONSTANT_ALPHA), glTypes::blendFactorTable[BlendFactor::OneMinusBlendAlpha]);
    EXPECT_EQ(uint32_t(GL_FUNC_REVERSE_SUBTRACT), glTypes::blendOpTable[BlendOperation::ReverseSubtract]);
    EXPECT_EQ(uint32_t(GL_FRONT_AND_BACK), glTypes::cullFaceTable[Face::Both]);
    const auto& packed = glTypes::vertexFormatTable[VertexFormat::Int10_2N];
    // The size counts components, not bytes. GL accepts four components for this packed signed
    // type and reads them from one 32-bit word.
    EXPECT_EQ(4, packed.size);
    EXPECT_EQ(uint32_t(GL_INT_2_10_10_10_REV), packed.type);
    EXPECT_EQ(GL_TRUE, packed.normalized);
    EXPECT_EQ(GL_FALSE, glTypes::vertexFormatTable[VertexFormat::Short4].normalized);
}

TEST(GlTypesDeathTest, CodesOutsideTheTablesAbort) {
    // Codes that are fine elsewhere can be invalid for one mapping: a compressed format has no
    // component type, None has no GL index type, and the renderbuffer lookup rejects the colour
    // format RGBA8.
    struct {
        std::function<void()> call;
        const char* msg;
    } cases[] = {
        {[] { glTypes::asGLTexImageType(PixelFormat::DXT1); }, "glTypes::asGLTexImageType\\(\\): invalid param!"},
        {[] { glTypes::asGLIndexType(IndexType::None); }, "glTypes::asGLIndexType\\(\\): invalid param!"},
        {[] { glTypes::asGLRenderbufferFormat(PixelFormat::RGBA8); }, "glTypes::asGLRenderbufferFormat\\(\\): invalid param!"},
        {[] { glTypes::asGLTexImageInternalFormat(PixelFormat::InvalidPixelFormat); },
         "glTypes::asGLTexImageFormat\\(\\): invalid param!"},
        {[] { glTypes::asGLBufferUsage(Usage::InvalidUsage); }, "glTypes::asGLBufferUsage\\(\\): invalid param!"},
        {[] { glTypes::asGLShaderType(ShaderStage::InvalidShaderStage); }, "glTypes::asGLShaderType\\(\\): invalid param!"},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                reportToStderr();
                c.call();
            },
            c.msg);
    }
}
