//------------------------------------------------------------------------------
//  Setup records of the graphics module and its resources.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "Gfx/GfxSetup.h"
#include "Gfx/MeshSetup.h"
#include "Gfx/PassSetup.h"
#include "Gfx/PipelineSetup.h"
#include "Gfx/ShaderSetup.h"
#include "Gfx/TextureSetup.h"
#include "Resource/tests/LogCapture.h"

using namespace Oryol;
using ResourceTest::reportToStderr;

//------------------------------------------------------------------------------
TEST(GfxSetupTest, Defaults) {
    // Default construction has to give a usable configuration, since callers normally override
    // only a few fields. A changed default shows up here before it alters programs that rely on
    // it.
    const GfxSetup setup;
    EXPECT_EQ(640, setup.Width);
    EXPECT_EQ(400, setup.Height);
    EXPECT_EQ(PixelFormat::RGBA8, setup.ColorFormat);
    EXPECT_EQ(PixelFormat::DEPTHSTENCIL, setup.DepthFormat);
    EXPECT_EQ(1, setup.SampleCount);
    EXPECT_TRUE(setup.Windowed);
    EXPECT_FALSE(setup.IsOffscreen);
    EXPECT_EQ(1, setup.SwapInterval);
    EXPECT_TRUE(setup.Title == "Oryol");
    // The same flag value is expected of PassSetup's DefaultAction in the last test, so the two
    // defaults have to change together.
    EXPECT_EQ(0x10F, setup.DefaultPassAction.Flags);
    // Walks the whole array, so a resource type added later must also start with a pool of 128.
    for (int size : setup.ResourcePoolSize) {
        EXPECT_EQ(128, size);
    }
    EXPECT_EQ(256, setup.ResourceLabelStackCapacity);
    EXPECT_EQ(256, setup.ResourceRegistryCapacity);
    EXPECT_EQ(nullptr, setup.ShareContext);
}

TEST(GfxSetupTest, FactoriesAndDisplayAttrs) {
    // An offscreen setup still reports Windowed as true. IsOffscreen is the field that tells it
    // apart from an ordinary window, and its 2 by 2 size and empty title replace the usual 640 by
    // 400 and "Oryol".
    const GfxSetup off = GfxSetup::Offscreen(nullptr, 0);
    EXPECT_EQ(2, off.Width);
    EXPECT_EQ(2, off.Height);
    EXPECT_TRUE(off.Windowed);
    EXPECT_TRUE(off.IsOffscreen);
    EXPECT_TRUE(off.Title.Empty());

    const GfxSetup full = GfxSetup::FullscreenMSAA4(800, 600, "full");
    EXPECT_FALSE(full.Windowed);
    EXPECT_EQ(4, full.SampleCount);

    // The attributes here come from the setup record alone. The framebuffer size therefore equals
    // the requested window size, the position is 0 and the pixel ratio is 1.0.
    const DisplayAttrs attrs = GfxSetup::WindowMSAA4(1280, 720, "preview").GetDisplayAttrs();
    EXPECT_EQ(1280, attrs.WindowWidth);
    EXPECT_EQ(720, attrs.WindowHeight);
    EXPECT_EQ(1280, attrs.FramebufferWidth);
    EXPECT_EQ(720, attrs.FramebufferHeight);
    EXPECT_EQ(0, attrs.WindowPosX);
    EXPECT_EQ(4, attrs.SampleCount);
    EXPECT_EQ(1.0, attrs.DevicePixelRatio);
    EXPECT_TRUE(attrs.Windowed);
    EXPECT_EQ(PixelFormat::DEPTHSTENCIL, attrs.DepthPixelFormat);
    EXPECT_TRUE(attrs.WindowTitle == "preview");
}

//------------------------------------------------------------------------------
TEST(MeshSetupTest, FactoriesSetTheirFlagsAndOffsets) {
    // Vertex and index usage are separate arguments: Stream applies to the vertices and Dynamic to
    // the indices. An empty mesh carries no data, which is marked by offsets of -1, because 0 is a
    // real offset, as the data setup below shows.
    const MeshSetup empty = MeshSetup::Empty(100, Usage::Stream, IndexType::Index16, 300, Usage::Dynamic);
    EXPECT_TRUE(empty.ShouldSetupEmpty());
    EXPECT_EQ(-1, empty.VertexDataOffset);
    EXPECT_EQ(-1, empty.IndexDataOffset);
    EXPECT_EQ(300, empty.NumIndices);
    EXPECT_EQ(Usage::Dynamic, empty.IndexUsage);

    const MeshSetup data = MeshSetup::FromData();
    EXPECT_TRUE(data.ShouldSetupFromData());
    EXPECT_EQ(0, data.VertexDataOffset);
    EXPECT_EQ(0, data.IndexDataOffset);
    EXPECT_EQ(Usage::Immutable, data.VertexUsage);

    // A plain default setup leaves the usage invalid, whereas the FromData factory picks
    // Immutable, so usage is only meaningful once a factory or the caller has set it.
    const MeshSetup none;
    EXPECT_EQ(Usage::InvalidUsage, none.VertexUsage);

    const MeshSetup quad = MeshSetup::FullScreenQuad(true);
    EXPECT_TRUE(quad.ShouldSetupFullScreenQuad());
    EXPECT_TRUE(quad.FlipV);
    EXPECT_EQ(20, quad.Layout.ByteSize());

    const MeshSetup file = MeshSetup::FromFile(Locator("mesh.file"));
    EXPECT_TRUE(file.ShouldSetupFromFile());
    EXPECT_EQ(Usage::Immutable, file.IndexUsage);
    EXPECT_FALSE(file.Placeholder.IsValid());

    // A blueprint is taken over whole, including its setup flags. FromData adds its own flag
    // without clearing the quad flag, so both queries return true and code that branches on them
    // depends on the order of its checks.
    MeshSetup blueprint = MeshSetup::FullScreenQuad();
    const MeshSetup fromBlueprint = MeshSetup::FromData(blueprint);
    EXPECT_TRUE(fromBlueprint.ShouldSetupFromData());
    EXPECT_TRUE(fromBlueprint.ShouldSetupFullScreenQuad());
}

TEST(MeshSetupTest, PrimitiveGroupsUpToTheLimit) {
    MeshSetup setup = MeshSetup::FromData();
    // Fills every slot with consecutive groups of 3 elements. The last one has i = 7, so its base
    // element is 7 * 3 = 21.
    for (int i = 0; i < GfxConfig::MaxNumPrimGroups; i++) {
        setup.AddPrimitiveGroup(PrimitiveGroup(i * 3, 3));
    }
    EXPECT_EQ(8, setup.NumPrimitiveGroups());
    EXPECT_EQ(21, setup.PrimitiveGroup(7).BaseElement);
    // The statement runs in a child process, so the failed ninth add leaves this setup untouched.
    // reportToStderr is called inside the statement because the pattern is matched against the
    // child's stderr.
    EXPECT_DEATH(
        {
            reportToStderr();
            setup.AddPrimitiveGroup(PrimitiveGroup());
        },
        "ORYOL ASSERT: this->numPrimGroups < GfxConfig::MaxNumPrimGroups");
    // Index 8 is the first one past the end. Parentheses and bars are escaped in these patterns
    // because the text is a regular expression.
    EXPECT_DEATH(
        {
            reportToStderr();
            setup.PrimitiveGroup(8);
        },
        "ORYOL ASSERT: \\(index >= 0\\) && \\(index < GfxConfig::MaxNumPrimGroups\\)");

    // Reading is bounded by the fixed capacity of 8, not by the number of groups added. Slot 5 is
    // unused here and yields a default group with 0 elements, so callers should loop up to
    // NumPrimitiveGroups.
    MeshSetup one = MeshSetup::Empty(3, Usage::Immutable);
    one.AddPrimitiveGroup(PrimitiveGroup(0, 3));
    EXPECT_EQ(0, one.PrimitiveGroup(5).NumElements);
}

TEST(MeshSetupTest, PrimitiveGroupsOnlyForDataAndEmptySetups) {
    // Both setups are built outside the death statements, so only the add itself can trigger the
    // expected assert.
    MeshSetup file = MeshSetup::FromFile(Locator("m"));
    MeshSetup quad = MeshSetup::FullScreenQuad();
    EXPECT_DEATH(
        {
            reportToStderr();
            file.AddPrimitiveGroup(PrimitiveGroup(0, 3));
        },
        "ORYOL ASSERT: this->setupEmpty \\|\\| this->setupFromData");
    EXPECT_DEATH(
        {
            reportToStderr();
            quad.AddPrimitiveGroup(PrimitiveGroup(0, 3));
        },
        "ORYOL ASSERT: this->setupEmpty \\|\\| this->setupFromData");
}

//------------------------------------------------------------------------------
TEST(TextureSetupTest, Factories) {
    const TextureSetup def;
    EXPECT_FALSE(def.HasDepth());
    EXPECT_EQ(Usage::Immutable, def.TextureUsage);
    EXPECT_EQ(1, def.Width);

    // Render targets override the sampler defaults with clamping and nearest filtering. Only U and
    // V are clamped; W keeps Repeat.
    const TextureSetup rt = TextureSetup::RenderTarget2D(320, 240, PixelFormat::RGBA8, PixelFormat::DEPTHSTENCIL);
    EXPECT_TRUE(rt.IsRenderTarget);
    EXPECT_TRUE(rt.HasDepth());
    EXPECT_EQ(uint16_t(TextureWrapMode::ClampToEdge), rt.Sampler.WrapU);
    EXPECT_EQ(uint16_t(TextureWrapMode::ClampToEdge), rt.Sampler.WrapV);
    EXPECT_EQ(uint16_t(TextureWrapMode::Repeat), rt.Sampler.WrapW);
    EXPECT_EQ(uint16_t(TextureFilterMode::Nearest), rt.Sampler.MinFilter);
    EXPECT_EQ(uint16_t(TextureFilterMode::Nearest), rt.Sampler.MagFilter);

    TextureSetup blueprint;
    blueprint.Sampler.MagFilter = TextureFilterMode::Linear;
    // The face count is not passed in: a cube always yields 6 faces, combined here with the 3 mip
    // levels requested. The linear filter shows that sampler state is inherited from the
    // blueprint.
    const TextureSetup cube = TextureSetup::FromPixelDataCube(64, 64, 3, PixelFormat::RGB8, blueprint);
    EXPECT_TRUE(cube.ShouldSetupFromPixelData());
    EXPECT_EQ(TextureType::TextureCube, cube.Type);
    EXPECT_EQ(6, cube.ImageData.NumFaces);
    EXPECT_EQ(3, cube.ImageData.NumMipMaps);
    EXPECT_EQ(uint16_t(TextureFilterMode::Linear), cube.Sampler.MagFilter);

    // For array textures the layer count, 5 here, is stored in Depth.
    const TextureSetup arr = TextureSetup::EmptyArray(16, 16, 5, 1, PixelFormat::R8, Usage::Dynamic);
    EXPECT_TRUE(arr.ShouldSetupEmpty());
    EXPECT_EQ(5, arr.Depth);
    EXPECT_EQ(Usage::Dynamic, arr.TextureUsage);

    // 11 is the highest mip count accepted, as 12 fails the assert in the next test. The two
    // trailing handles land in NativeHandle in argument order.
    const TextureSetup native = TextureSetup::FromNativeTexture(8, 4, 11, TextureType::TextureRectangle, PixelFormat::RG8,
                                                                Usage::Stream, 5, 6);
    EXPECT_TRUE(native.ShouldSetupFromNativeTexture());
    EXPECT_EQ(5, native.NativeHandle[0]);
    EXPECT_EQ(6, native.NativeHandle[1]);
    EXPECT_EQ(11, native.NumMipMaps);
}

TEST(TextureSetupTest, NativeTextureMipCountIsChecked) {
    // Each value breaks one half of the condition: 0 fails the lower bound and 12 the upper one.
    for (int mips : {0, 12}) {
        EXPECT_DEATH(
            {
                reportToStderr();
                TextureSetup::FromNativeTexture(8, 8, mips, TextureType::Texture2D, PixelFormat::RGBA8, Usage::Immutable, 1);
            },
            "ORYOL ASSERT: \\(numMipMaps > 0\\) && \\(numMipMaps < GfxConfig::MaxNumTextureMipMaps\\)");
    }
}

//------------------------------------------------------------------------------
TEST(ShaderSetupTest, ProgramsAndBindings) {
    ShaderSetup setup(Locator("DynamicVertexSingleFisheyeStitchProgram"));
    setup.SetProgramFromSources(ShaderLang::GLSL330, "vs", "fs");
    setup.SetInputLayout(VertexLayout({{VertexAttr::Position, VertexFormat::Float3}}));
    // Slots are counted per shader stage, so VS slot 0 and FS slot 0 do not collide. Block indices
    // follow the order of the calls: 0, 1 and 2.
    setup.AddUniformBlock("vsParams", "VSParams", 0x1234, 64, ShaderStage::VS, 0);
    setup.AddUniformBlock("fsParams", "FSParams", 0x5678, 32, ShaderStage::FS, 0);
    setup.AddUniformBlock("fsParams2", "FSParams", 0x5678, 32, ShaderStage::FS, 0);
    setup.AddTexture("tex", TextureType::Texture2D, ShaderStage::FS, 1);

    EXPECT_TRUE(setup.VertexShaderSource(ShaderLang::GLSL330) == "vs");
    EXPECT_TRUE(setup.FragmentShaderSource(ShaderLang::GLSL330) == "fs");
    EXPECT_TRUE(setup.VertexShaderSource(ShaderLang::GLSL100).Empty());
    EXPECT_EQ(12, setup.InputLayout().ByteSize());
    EXPECT_EQ(3, setup.NumUniformBlocks());
    // Blocks 1 and 2 both sit at FS slot 0, and the lookup returns the one added first. A stage
    // and slot with no entry gives -1, which must be checked before using the result as an index.
    EXPECT_EQ(1, setup.UniformBlockIndexByStageAndSlot(ShaderStage::FS, 0));
    EXPECT_EQ(-1, setup.UniformBlockIndexByStageAndSlot(ShaderStage::VS, 1));
    EXPECT_TRUE(setup.UniformBlockName(1) == "fsParams");
    EXPECT_EQ(32u, setup.UniformBlockByteSize(1));
    EXPECT_EQ(0x1234u, setup.UniformBlockTypeHash(0));
    EXPECT_EQ(0, setup.TextureIndexByStageAndSlot(ShaderStage::FS, 1));
    EXPECT_EQ(-1, setup.TextureIndexByStageAndSlot(ShaderStage::VS, 1));
    EXPECT_TRUE(setup.TexName(0) == "tex");

    // The later comparison of pointers shows that the setup refers to the caller's byte code and
    // does not copy it, so the array has to outlive the setup. Both stages share the array, and
    // the differing sizes, 4 and 2, tell them apart.
    static const uint8_t bytes[4] = {1, 2, 3, 4};
    setup.SetProgramFromByteCode(ShaderLang::Metal, bytes, 4, bytes, 2, "vmain", nullptr);
    const void* ptr = nullptr;
    uint32_t size = 0;
    // Pointer and size are returned through reference parameters.
    setup.FragmentShaderByteCode(ShaderLang::Metal, ptr, size);
    EXPECT_EQ(bytes, ptr);
    EXPECT_EQ(2u, size);
    EXPECT_TRUE(setup.VertexShaderFunc(ShaderLang::Metal) == "vmain");
    // A null function name is stored as an invalid string, so callers can test for a missing entry
    // point with IsValid.
    EXPECT_FALSE(setup.FragmentShaderFunc(ShaderLang::Metal).IsValid());
}

//------------------------------------------------------------------------------
TEST(PipelineSetupTest, FromLayoutAndShader) {
    const Id shd(1, 0, GfxResourceType::Shader);
    // The mesh setup is a temporary that is gone after this statement, so the pipeline setup needs
    // its own copy of the layout for the checks below.
    const PipelineSetup setup = PipelineSetup::FromLayoutAndShader(MeshSetup::FullScreenQuad().Layout, shd);
    EXPECT_EQ(shd, setup.Shader);
    EXPECT_EQ(20, setup.Layouts[0].ByteSize());
    // Only the first input slot receives the layout; the others stay empty.
    for (int i = 1; i < GfxConfig::MaxNumInputMeshes; i++) {
        EXPECT_TRUE(setup.Layouts[i].Empty());
    }
    EXPECT_EQ(PrimitiveType::Triangles, setup.PrimType);
    EXPECT_EQ(glm::vec4(1.0f), setup.BlendColor);
    EXPECT_EQ(BlendState(), setup.BlendState);
    EXPECT_FALSE(setup.Locator.IsShared());
}

TEST(PassSetupTest, AttachmentsInOrder) {
    // The ids differ from one another, so a swapped attachment would be noticed.
    const Id a(0, 0, 0), b(1, 1, 0), ds(2, 2, 0);
    const PassSetup one = PassSetup::From(a, ds);
    EXPECT_EQ(a, one.ColorAttachments[0].Texture);
    // An invalid texture id marks an unused color slot, and attachments fill the slots from 0
    // upwards.
    EXPECT_FALSE(one.ColorAttachments[1].Texture.IsValid());
    EXPECT_EQ(ds, one.DepthStencilTexture);

    // The list form takes several color attachments in order and leaves the depth-stencil texture
    // invalid when none is given.
    const PassSetup two = PassSetup::From({a, b});
    EXPECT_EQ(b, two.ColorAttachments[1].Texture);
    EXPECT_FALSE(two.ColorAttachments[2].Texture.IsValid());
    EXPECT_FALSE(two.DepthStencilTexture.IsValid());
    EXPECT_EQ(0, two.ColorAttachments[1].MipLevel);
    EXPECT_EQ(0x10F, two.DefaultAction.Flags);
}
