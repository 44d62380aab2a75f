// The fisheye programs drawn as single points on real GL: each point lands on its own pixel, and
// the lens textures are flat colours, so the pixel read back tells the seam weight or whether the
// lens was sampled.
#include "ColorConvert/RenderObjectPrograms.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "GlTestSupport.h"

namespace kelrender {
namespace {

using Oryol::VertexAttr;
using Oryol::VertexFormat;
using vel_testing::Picture;

// The pass has 8 * 2 = 16 pixels, so a test can place points 0 to 15; a higher index would fall
// outside the target.
constexpr int kWidth = 8;
constexpr int kHeight = 2;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A vertex: object-space position and one texture coordinate per lens.
struct Vertex {
    glm::vec4 position;
    glm::vec2 texcoord0;
    glm::vec2 texcoord1;
};

// A matrix that puts every position on the centre of pixel i of the pass.
glm::mat4 OntoPixel(int i) {
    // The first three columns are zero, so with w = 1 the product is column 3 whatever the
    // position. The shader still gets the untouched position in v_pos and takes its angles from
    // that. Pixel 9 is column 1 of row 1: x = 3 / 8 - 1 = -0.625, y = 3 / 2 - 1 = 0.5.
    glm::mat4 m(0.0f);
    m[3] = glm::vec4((2.0f * float(i % kWidth) + 1.0f) / kWidth - 1.0f,
                     (2.0f * float(i / kWidth) + 1.0f) / kHeight - 1.0f, 0.0f, 1.0f);
    return m;
}

// Polar angle from -Z in degrees, above (y > 0) or below the horizon, in the YZ plane.
glm::vec4 Direction(double polarDegrees, bool above) {
    // 0 degrees gives -Z, 90 gives +Y or -Y, and 180 gives +Z. x stays 0, so the angle around Y is
    // either 0 or 180 degrees.
    const double a = polarDegrees * kDegree;
    return glm::vec4(0.0f, float((above ? 1 : -1) * std::sin(a)), float(-std::cos(a)), 1.0f);
}

Picture Flat(glm::u8vec4 colour, int width = 4) {
    return Picture{width, 4, std::vector<glm::u8vec4>(size_t(width) * 4, colour)};
}

// Holds the small render target and the flat lens textures the tests share. A test passes a
// program and its vertices to DrawPoints and looks up the results with PixelOf.
class RenderObjectProgramsTest : public vel_testing::GlTest {
protected:
    void SetUp() override {
        // The base fixture goes first, as the calls below use its gfx.
        GlTest::SetUp();
        target = gfx->CreateTexture(Oryol::TextureSetup::RenderTarget2D(kWidth, kHeight));
        pass = gfx->CreatePass(Oryol::PassSetup::From(target));
        white = CreateTexture(Flat({255, 255, 255, 255}), true);
        black = CreateTexture(Flat({0, 0, 0, 255}), true);
        // Columns 0 and 1 of 4 are white, 2 and 3 black. u = 0.25 falls between the two white
        // columns and u = 0.75 between the two black ones, so even a linear sample there is a pure
        // colour. All rows are alike, so v has no influence.
        Picture halves = Flat({0, 0, 0, 255});
        for (int y = 0; y < 4; ++y) halves.at(0, y) = halves.at(1, y) = glm::u8vec4(255);
        whiteLeftHalf = CreateTexture(halves, true);
    }

    Oryol::VertexLayout VertexLayout(bool twoTexcoords) const {
        Oryol::VertexLayout layout;
        layout.Add(VertexAttr::Position, VertexFormat::Float4).Add(VertexAttr::TexCoord0, VertexFormat::Float2);
        // A single-lens program has no second coordinate, but the vertex data still does.
        // Declaring it as TexCoord2 keeps the stride at 16 + 8 + 8 = 32 bytes, the size of Vertex,
        // without feeding an input of the program.
        layout.Add(twoTexcoords ? VertexAttr::TexCoord1 : VertexAttr::TexCoord2, VertexFormat::Float2);
        return layout;
    }

    Oryol::Id Mesh(const std::vector<Vertex>& vertices, bool twoTexcoords) {
        Oryol::MeshSetup setup = Oryol::MeshSetup::FromData();
        setup.Layout = VertexLayout(twoTexcoords);
        setup.NumVertices = int(vertices.size());
        // Group 0 spans all vertices. The instanced test draws it by index, while DrawPoints makes
        // its own one-vertex groups.
        setup.AddPrimitiveGroup(Oryol::PrimitiveGroup(0, int(vertices.size())));
        return gfx->CreateMesh(setup, vertices.data(), int(vertices.size() * sizeof(Vertex)));
    }

    // Draws vertex i onto pixel i, each with its own transform; answers the pass top row first.
    Picture DrawPoints(const Oryol::ShaderSetup& program, const std::vector<Vertex>& vertices, bool twoTexcoords,
                       const glm::vec4& fsParam, std::initializer_list<Oryol::Id> textures, bool textureMatrix) {
        Oryol::DrawState state;
        state.Mesh[0] = Mesh(vertices, twoTexcoords);
        Oryol::PipelineSetup pipeline =
            Oryol::PipelineSetup::FromLayoutAndShader(VertexLayout(twoTexcoords), gfx->CreateShader(program));
        pipeline.PrimType = Oryol::PrimitiveType::Points;
        state.Pipeline = gfx->CreatePipeline(pipeline);
        int slot = 0;
        // List order is slot order: for the two-texture program the first entry is
        // samplerImageLeft and the second samplerImageRight.
        for (const Oryol::Id& t : textures) state.FSTexture[slot++] = t;
        // Blue is a colour none of the lens textures contains, so a pixel no point reached can be
        // told from a drawn one.
        gfx->BeginPassById(pass, Oryol::PassAction::Clear(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)));
        gfx->ApplyDrawState(state);
        for (int i = 0; i < int(vertices.size()); ++i) {
            // The transform comes first, then an identity texture matrix. The size sent has to
            // match the program's VSParam: 128 bytes with the texture matrix, 64 for the two-lens
            // programs, which declare the transform alone.
            const glm::mat4 vs[2] = {OntoPixel(i), glm::mat4(1.0f)};
            gfx->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, 0, vs, textureMatrix ? 128 : 64);
            gfx->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, 0, &fsParam, 16);
            // One draw per vertex, because the transform that selects the pixel changes between
            // points.
            gfx->Draw(Oryol::PrimitiveGroup(i, 1));
        }
        gfx->EndPass();
        return ReadPass(pass, kWidth, kHeight);
    }

    // Pixel i of a pass read top row first.
    static const glm::u8vec4& PixelOf(const Picture& p, int i) { return p.at(i % kWidth, kHeight - 1 - i / kWidth); }

    Oryol::Id target, pass, white, black, whiteLeftHalf;
};

struct SeamCase {
    double polar;
    bool above;
    double weight;  // the first lens's share
};

// B = 10 above the horizon; near the bottom pole the seam is 5 degrees wide when narrowing is on
// (it would be 0.845 and 0.155 at 88.5 and 91.5 degrees with the full width).
const SeamCase kSeamCases[] = {
    {80, true, 1.0},  {85, true, 1.0},      {90, true, 0.5},  {95, true, 0.0},
    {100, true, 0.0}, {88.5, false, 0.996}, {90, false, 0.5}, {91.5, false, 0.004},
};

// Trace for width 10 at 90 degrees: d = 5 + 90 - 90 = 5, d / w = 0.5, weight 0.5. At 85 degrees d
// = 10 is no longer below the width, so the weight is 1. At 88.5 degrees below the horizon the
// narrowed width is clamped to 5: d = 2.5 + 90 - 88.5 = 4, d / w = 0.8, and 1 - 0.5 * 0.4^5.2 is
// about 0.996.
TEST_F(RenderObjectProgramsTest, SeamWeightFollowsTheSCurveAndNarrowsAtTheBottomPole) {
    struct Program {
        const char* name;
        Oryol::ShaderSetup setup;
        bool twoTextures;
    };
    const Program programs[] = {{"one texture", DoubleFisheyeRenderProgram(), false},
                                {"two textures", DoubleFisheye2TexturesRenderProgram(), true}};
    for (const Program& p : programs) {
        std::vector<Vertex> vertices;
        for (const SeamCase& c : kSeamCases) {
            // Lens 1 samples white, lens 2 black: red is the weight of lens 1.
            vertices.push_back({Direction(c.polar, c.above), p.twoTextures ? glm::vec2(0.5f) : glm::vec2(0.25f, 0.5f),
                                p.twoTextures ? glm::vec2(0.5f) : glm::vec2(0.75f, 0.5f)});
        }
        // Both carry narrowing on and a width of 10, but the width sits in y for two textures and
        // in z for one. There y is the clip switch, left at 0.
        const glm::vec4 params =
            p.twoTextures ? glm::vec4(1.0f, 10.0f, 0.0f, 0.0f) : glm::vec4(1.0f, 0.0f, 10.0f, 0.0f);
        const Picture out = p.twoTextures ? DrawPoints(p.setup, vertices, true, params, {white, black}, false)
                                          : DrawPoints(p.setup, vertices, true, params, {whiteLeftHalf}, false);
        for (size_t i = 0; i < vertices.size(); ++i) {
            const SeamCase& c = kSeamCases[i];
            // The tolerance covers rounding to 8 bits and weights listed to three decimals.
            EXPECT_NEAR(PixelOf(out, int(i)).r, c.weight * 255.0, 1.5)
                << p.name << ": " << c.polar << " degrees " << (c.above ? "above" : "below");
            EXPECT_EQ(PixelOf(out, int(i)).a, 255);
        }
    }
}

// The points lie 1 degree either side of the great circle, where a seam following the polar angle
// would blend: at 89 degrees the first lens would get about 0.84. The angle around Y is 0 and 180
// instead, giving d = 95 and d = -85, hence weights of exactly 1 and 0.
TEST_F(RenderObjectProgramsTest, WithoutNarrowingTheLowerSeamFollowsTheAngleAroundY) {
    // Below the horizon in the YZ plane the angle around Y is 0 in front of the first lens and 180
    // behind it, far from any seam.
    const std::vector<Vertex> vertices = {{Direction(89.0, false), glm::vec2(0.25f, 0.5f), glm::vec2(0.75f, 0.5f)},
                                          {Direction(91.0, false), glm::vec2(0.25f, 0.5f), glm::vec2(0.75f, 0.5f)}};
    const Picture out = DrawPoints(DoubleFisheyeRenderProgram(), vertices, true, glm::vec4(0.0f, 0.0f, 10.0f, 0.0f),
                                   {whiteLeftHalf}, false);
    EXPECT_EQ(PixelOf(out, 0).r, 255);
    EXPECT_EQ(PixelOf(out, 1).r, 0);
}

// Each point lies where one lens has the full weight, so the pixel shows that lens alone. Point 0
// (80 degrees) shows lens 1, blackened because lens 2's v is -0.2. Point 1 (100 degrees) shows
// lens 2, blackened because its own v is 1.2.
TEST_F(RenderObjectProgramsTest, ClipSwitchBlackensLensSamplesOutsideThePicture) {
    // Second lens's coordinate below the picture: with clipping both lenses turn black.
    const std::vector<Vertex> vertices = {{Direction(80, true), glm::vec2(0.25f, 0.5f), glm::vec2(0.75f, -0.2f)},
                                          {Direction(100, true), glm::vec2(0.25f, 0.5f), glm::vec2(0.25f, 1.2f)}};
    const Picture clipped = DrawPoints(DoubleFisheyeRenderProgram(), vertices, true, glm::vec4(1.0f, 1.0f, 10.0f, 0.0f),
                                       {whiteLeftHalf}, false);
    EXPECT_EQ(PixelOf(clipped, 0).r, 0);
    EXPECT_EQ(PixelOf(clipped, 1).r, 0);
    // Same points with the clip switch off: both lenses sample the white half, whose colour does
    // not depend on v, so the blackening above came from the switch.
    const Picture kept = DrawPoints(DoubleFisheyeRenderProgram(), vertices, true, glm::vec4(1.0f, 0.0f, 10.0f, 0.0f),
                                    {whiteLeftHalf}, false);
    EXPECT_EQ(PixelOf(kept, 0).r, 255);
    EXPECT_EQ(PixelOf(kept, 1).r, 255);
}

TEST_F(RenderObjectProgramsTest, SingleLensIsSampledUpToItsCutOffAngle) {
    // The shader takes the cut-off in radians. The points at 39.9 and 40.1 degrees bracket it
    // closely.
    const float cutOff = float(40.0 * kDegree);
    const std::vector<Vertex> vertices = {
        {glm::vec4(0, 0, -1, 1), glm::vec2(0.5f), glm::vec2(0.0f)},       // on the axis, cut-off 0 below
        {glm::vec4(0.001f, 0, -1, 1), glm::vec2(0.5f), glm::vec2(0.0f)},  // just off it
        {Direction(39.9, true), glm::vec2(0.5f), glm::vec2(0.0f)},
        {Direction(40.1, true), glm::vec2(0.5f), glm::vec2(0.0f)},
    };
    // Both passes draw all four points, but each reads just the pair around its own cut-off: 0 and
    // 1 here, 2 and 3 at 40 degrees.
    const Picture atZero = DrawPoints(SingleFisheyeRenderProgram(), vertices, false, glm::vec4(0.0f), {white}, true);
    // The limit is inclusive: an angle of 0 is not beyond a cut-off of 0. The next point, about
    // 0.06 degrees off the axis, already is.
    EXPECT_EQ(PixelOf(atZero, 0), glm::u8vec4(255, 255, 255, 255)) << "exactly at the cut-off";
    EXPECT_EQ(PixelOf(atZero, 1), glm::u8vec4(0, 0, 0, 255)) << "beyond the cut-off";
    const Picture at40 =
        DrawPoints(SingleFisheyeRenderProgram(), vertices, false, glm::vec4(cutOff, 0, 0, 0), {white}, true);
    EXPECT_EQ(PixelOf(at40, 2).r, 255);
    // Beyond the cut-off the pixel is opaque black and not the blue of the clear, so the point is
    // still written there.
    EXPECT_EQ(PixelOf(at40, 3), glm::u8vec4(0, 0, 0, 255));
}

// Three copies of one vertex are placed on pixels 1, 6 and 12 by their model matrices alone. If
// the matrices were not read per copy, some of these pixels would stay blue or others would turn
// white.
TEST_F(RenderObjectProgramsTest, DynamicVertexProgramsDrawEveryCopyWithItsOwnMatrix) {
    struct Program {
        const char* name;
        Oryol::ShaderSetup setup;
        bool twoTexcoords;
        glm::vec4 fsParam;
        int textures;
    };
    // 3.2 radians is more than half a turn, so the single-lens cut-off excludes no direction. With
    // white in every texture the seam weight does not matter either: any mix of the lenses is
    // white.
    const Program programs[] = {
        {"single", DynamicVertexSingleFisheyeRenderProgram(), false, glm::vec4(3.2f, 0, 0, 0), 1},
        {"double", DynamicVertexDoubleFisheyeRenderProgram(), true, glm::vec4(1.0f, 0.0f, 10.0f, 0.0f), 1},
        {"double, two textures", DynamicVertexDoubleFisheye2TexturesRenderProgram(), true,
         glm::vec4(1.0f, 10.0f, 0.0f, 0.0f), 2},
    };
    const int copies[] = {1, 6, 12};
    for (const Program& p : programs) {
        Oryol::DrawState state;
        state.Mesh[0] = Mesh({{glm::vec4(0, 0, -1, 1), glm::vec2(0.5f), glm::vec2(0.5f)}}, p.twoTexcoords);
        std::vector<glm::mat4> models;
        for (int i : copies) models.push_back(OntoPixel(i));
        Oryol::MeshSetup instances = Oryol::MeshSetup::FromData();
        // Four Float4 attributes make 64 bytes, one glm::mat4, and glm stores columns one after
        // another, so instance0 to instance3 receive columns 0 to 3 as the vertex shader expects.
        // Instancing advances them once per copy instead of once per vertex.
        instances.Layout.Add(VertexAttr::Instance0, VertexFormat::Float4)
            .Add(VertexAttr::Instance1, VertexFormat::Float4)
            .Add(VertexAttr::Instance2, VertexFormat::Float4)
            .Add(VertexAttr::Instance3, VertexFormat::Float4)
            .EnableInstancing();
        instances.NumVertices = int(models.size());
        state.Mesh[1] = gfx->CreateMesh(instances, models.data(), int(models.size() * sizeof(glm::mat4)));
        Oryol::PipelineSetup pipeline =
            Oryol::PipelineSetup::FromLayoutAndShader(VertexLayout(p.twoTexcoords), gfx->CreateShader(p.setup));
        // The layout index has to agree with the mesh slot: the matrices are in Mesh[1], the
        // vertex in Mesh[0].
        pipeline.Layouts[1] = instances.Layout;
        pipeline.PrimType = Oryol::PrimitiveType::Points;
        state.Pipeline = gfx->CreatePipeline(pipeline);
        state.FSTexture[0] = white;
        if (p.textures == 2) state.FSTexture[1] = white;

        gfx->BeginPassById(pass, Oryol::PassAction::Clear(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)));
        gfx->ApplyDrawState(state);
        // With an identity view-projection, the model matrix alone decides where a copy lands.
        const glm::mat4 viewProjection(1.0f);
        gfx->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, 0, &viewProjection, 64);
        gfx->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, 0, &p.fsParam, 16);
        // The count is compared with its value just before the draw, so earlier draws do not
        // matter. All three copies must come from one call.
        const int drawsBefore = gfx->FrameInfo().NumDraw;
        gfx->Draw(0, int(models.size()));
        EXPECT_EQ(gfx->FrameInfo().NumDraw, drawsBefore + 1);
        gfx->EndPass();
        const Picture out = ReadPass(pass, kWidth, kHeight);
        // Every pixel is checked, so a copy that strays or is drawn twice in different places
        // fails too. Pixel 12 is in the second row, which tests the y translation as well.
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const bool drawn = i == 1 || i == 6 || i == 12;
            EXPECT_EQ(PixelOf(out, i), drawn ? glm::u8vec4(255, 255, 255, 255) : glm::u8vec4(0, 0, 255, 255))
                << p.name << ", pixel " << i;
        }
    }
}

// Inspects the setups without drawing, so it needs no GL fixture. This is also where the YUV
// variants are covered: three textures for YUV420P, two for NV12.
TEST(RenderObjectProgramsSetupTest, ProgramsDeclareTheirBlocksAndTextures) {
    struct Case {
        Oryol::ShaderSetup setup;
        const char* name;
        // 128 belongs to the single-lens program that has a texture matrix. The instanced variants
        // get their model matrix from attributes, so 64 bytes for the view-projection are enough.
        uint32_t vsBytes;
        // Written as literal numbers and not through the header's constants, so that a changed
        // constant makes the test fail.
        uint32_t fsHash;
        int textures;
        bool instanced;
    };
    const Case cases[] = {
        {SingleFisheyeRenderProgram(), "SingleFisheyeRenderProgram", 128, 57683234u, 1, false},
        {DynamicVertexSingleFisheyeRenderProgram(), "DynamicVertexSingleFisheyeRenderProgram", 64, 57683234u, 1, true},
        {DoubleFisheyeRenderProgram(), "DoubleFisheyeRenderProgram", 64, 1878672005u, 1, false},
        {DynamicVertexDoubleFisheyeRenderProgram(), "DynamicVertexDoubleFisheyeRenderProgram", 64, 1878672005u, 1,
         true},
        {DoubleFisheye2TexturesRenderProgram(), "DoubleFisheye2TexturesRenderProgram", 64, 423394415u, 2, false},
        {DynamicVertexDoubleFisheye2TexturesRenderProgram(), "DynamicVertexDoubleFisheye2TexturesRenderProgram", 64,
         423394415u, 2, true},
        {DoubleFisheyeYuvRenderProgram(true), "DoubleFisheyeNv12RenderProgram", 64, 3169041217u, 2, false},
        {DoubleFisheyeYuvRenderProgram(false), "DoubleFisheyeYuv420pRenderProgram", 64, 3169041217u, 3, false},
        {DynamicVertexDoubleFisheyeYuvRenderProgram(true), "DynamicVertexDoubleFisheyeNv12RenderProgram", 64,
         3169041217u, 2, true},
        {DynamicVertexDoubleFisheyeYuvRenderProgram(false), "DynamicVertexDoubleFisheyeYuv420pRenderProgram", 64,
         3169041217u, 3, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.setup.Locator.Location(), Oryol::StringAtom(c.name));
        // An assertion that stops the test, since the lines below index blocks 0 (VSParam) and 1
        // (FSParam), in the order they were added.
        ASSERT_EQ(c.setup.NumUniformBlocks(), 2) << c.name;
        EXPECT_EQ(c.setup.UniformBlockByteSize(0), c.vsBytes) << c.name;
        EXPECT_EQ(c.setup.UniformBlockTypeHash(1), c.fsHash) << c.name;
        EXPECT_EQ(c.setup.NumTextures(), c.textures) << c.name;
        // The four instance attributes are added together, so the last one stands for all of them.
        EXPECT_EQ(c.setup.InputLayout().Contains(VertexAttr::Instance3), c.instanced) << c.name;
        // The shader pieces themselves begin with "uniform", so a leading '#' shows that
        // GlslSource put a directive in front. GLSL needs #version ahead of any other code.
        EXPECT_EQ(c.setup.VertexShaderSource(Oryol::ShaderLang::GLSL330).AsCStr()[0], '#') << c.name;
    }
}

}  // namespace
}  // namespace kelrender
