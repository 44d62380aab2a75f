// Each program drawn over a small grid on real GL and read back: every grid vertex lands on a pixel
// centre, so the pixel there must be what the program's formulas give for that vertex, which a
// CPU model of the same formulas computes here in double precision.
#include "Util/ShaderPrograms.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Gfx/MeshBuilder.h"
#include "CameraModel/FisheyeModel.h"
#include "Engine/Render/RenderPassPool.h"
#include "GlTestSupport.h"
#include "Util/GeometryBuilder.h"

namespace kelrender {
namespace {

using Oryol::VertexAttr;
using Oryol::VertexFormat;
using vel_testing::DecodeTexel;
using vel_testing::Picture;

constexpr double kPi = 3.14159265358979323846;
// Multiply radians by this for degrees, divide degrees by it for radians.
constexpr double kDeg = 180.0 / kPi;

// ---- CPU model of the programs' formulas -------------------------------------------------------

struct LensUniforms {
    glm::dvec4 c;  // c0..c3
    double c4 = 0;
    // The full cone in degrees; LensCoord clamps at half of it.
    double fov = 0;
    double width = 0;
    double height = 0;
    glm::dvec3 circle;  // centre x, centre y, radius

    // Aggregate initialisation fills the fields by position, so this list and the order of the
    // fields must change together.
    static LensUniforms Of(const FisheyeImageModel& l) {
        return {glm::dvec4(l.c0, l.c1, l.c2, l.c3),        l.c4, l.fov, double(l.width), double(l.height),
                glm::dvec3(l.centerX, l.centerY, l.radius)};
    }
};

// The lens polynomial over an angle in degrees. LensCoord uses it only as a ratio of two values,
// so its unit cancels out.
double MapAngle(double a, const LensUniforms& l) {
    return l.c.x + l.c.y * a + l.c.z * a * a + l.c.w * a * a * a + l.c4 * a * a * a * a;
}

// Projects a direction, given in lens space with +Z as the optical axis, to a texture coordinate.
// The angle off the axis becomes a radius, scaled so that half the field of view lands on the
// circle's rim; wider angles are clamped to the rim. The circle is an argument of its own because
// the double programs use lens 0's polynomial and image size for both lenses, and only the circle
// differs.
glm::dvec2 LensCoord(const glm::dvec3& p, const LensUniforms& l, const glm::dvec3& circle) {
    const double h = l.fov / 2;
    const double phi = std::min(std::atan2(std::hypot(p.x, p.y), p.z) * kDeg, h);
    const double theta = std::atan2(p.y, p.x);
    const double rho = MapAngle(phi, l) / MapAngle(h, l) * circle.z;
    return {(rho * std::cos(theta) + circle.x) / l.width, (rho * std::sin(theta) + circle.y) / l.height};
}

// Angle from -Z in degrees, 0 to 180. Lens 0 covers the small angles, and the seam lies at 90.
double Psi(const glm::dvec3& d) { return std::atan2(std::hypot(d.x, d.y), -d.z) * kDeg; }

// Linear share of lens 0 in the mix. With blend 10 it is 1 up to 85 degrees, 0.5 at 90 and 0 from
// 95. blend is a divisor, so it must be above zero.
double SeamWeight(const glm::dvec3& d, double blend) {
    return std::clamp(((90.0 - Psi(d)) + blend / 2) / blend, 0.0, 1.0);
}

// Steepens the linear weight around one half and leaves 0, 0.5 and 1 where they are. The two
// halves mirror each other, so SCurve(w) + SCurve(1 - w) is 1. A weight of 0.25 becomes 0.5 *
// 0.5^5.2, about 0.014.
double SCurve(double w) { return w <= 0.5 ? 0.5 * std::pow(2 * w, 5.2) : 1 - 0.5 * std::pow(2 * (1 - w), 5.2); }

double BlendWeight(const glm::dvec3& d, double blend, bool taper) {
    double beta = blend;
    // Below the horizon the band narrows with the fourth power of y. At y = -0.95 and blend 10, (1
    // - 0.8145) * 10 is about 1.9, so the floor of 5 applies. The outer min keeps a blend under 5
    // from being widened by that floor. The formula expects a direction of unit length.
    if (taper && d.y < 0) beta = std::min(std::max((1 - std::pow(-d.y, 4)) * blend, 5.0), blend);
    return SCurve(SeamWeight(d, beta));
}

// The equirectangular output direction of the stitch vertex stages.
glm::dvec3 OutputDirection(double phi, double lambda, const glm::mat4& s, const glm::mat4& o) {
    // phi is measured from +Y, lambda from +X towards -Z.
    const glm::dvec4 d(std::sin(phi) * std::cos(lambda), std::cos(phi), -std::sin(phi) * std::sin(lambda), 1.0);
    // The matrices are widened to double before the inversion, so the model's own rounding stays
    // far below the tolerances in Check.
    return glm::dvec3(glm::inverse(glm::dmat4(s)) * glm::dmat4(o) * d);
}

// ---- drawing -----------------------------------------------------------------------------------

// One vertex's expectation: a texel of a coordinate picture, a grey level, or transparent white.
struct Expect {
    // kSkip is the default, so a test returns Expect{} for a vertex it cannot predict, such as one
    // so close to a limit that float rounding decides the side.
    enum Kind { kSkip, kTexel, kGrey, kBlack, kClearWhite } kind = kSkip;
    glm::dvec2 uv{0.0};  // kTexel: texture coordinate
    int marker = 0;      // kTexel: which picture
    double grey = 0;     // kGrey: 0..255
};

// A matrix as four uniform rows, column by column as the program reads it.
void PutMatrix(std::vector<glm::vec4>& block, size_t at, const glm::mat4& m) {
    // One matrix fills rows at to at + 3, so the next entry of a block starts at at + 4.
    for (int k = 0; k < 4; ++k) block[at + size_t(k)] = m[k];
}

class StitchProgramTest : public vel_testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Pushed before the ASSERT below can end SetUp early, so the pop in TearDown still has its
        // push. Everything created from here on carries this label.
        label_ = gfx->PushResourceLabel();
        model_ = FisheyeModel::CreateFromOffset(
            "2_470.400_480.000_480.000_1.200_-0.800_0.500_470.400_1443.500_480.000_-0.600_0.900_1.700_1920_960_1028");
        // The next line reads the first lens through model_, so a null model has to stop SetUp
        // here.
        ASSERT_TRUE(model_);
        lens0_ = LensUniforms::Of(model_->lenses[0]);
        // Nearest filtering matters for these pictures: a mix of two neighbouring texels would
        // scramble the position and marker bits packed in blue.
        coords1_ = CreateTexture(vel_testing::CoordinatePicture(1), true);
        coords2_ = CreateTexture(vel_testing::CoordinatePicture(2), true);
        white_ = CreateTexture(Solid(255), true);
        black_ = CreateTexture(Solid(0), true);
        Picture halves = Solid(0);
        for (int y = 0; y < halves.height; ++y) {
            // White left half, black right half. In the one-image programs lens 0 samples the left
            // half and lens 1 the right, so the grey that comes out is lens 0's weight times 255.
            for (int x = 0; x < halves.width / 2; ++x) halves.at(x, y) = glm::u8vec4(255);
        }
        halves_ = CreateTexture(halves, true);
    }
    void TearDown() override {
        // Labelling stops first, then all resources under the label go, including the shaders,
        // meshes and pipelines that Draw creates and does not destroy itself. The base fixture is
        // torn down last because these calls still need gfx.
        gfx->PopResourceLabel();
        gfx->DestroyResources(label_);
        gfx->CommitFrameWithoutPresent();
        GlTest::TearDown();
    }

    static Picture Solid(uint8_t v) {
        return Picture{64, 64, std::vector<glm::u8vec4>(64 * 64, glm::u8vec4(v, v, v, 255))};
    }

    // Draws the mesh with the program into a width x height pass and reads it back.
    Picture Draw(const Oryol::ShaderSetup& program, const Oryol::SetupAndData<Oryol::MeshSetup>& mesh, const void* vs,
                 int vsSize, const glm::vec4& fs, std::initializer_list<Oryol::Id> textures, int width, int height) {
        const Oryol::Id shader = gfx->CreateShader(program);
        // Not fatal: the draw goes on, and the pixel comparison reports its own failures as well.
        EXPECT_EQ(Oryol::ResourceState::Valid, gfx->QueryResourceInfo(shader).State);
        Oryol::DrawState ds;
        ds.Mesh[0] = gfx->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());
        ds.Pipeline = gfx->CreatePipeline(Oryol::PipelineSetup::FromLayoutAndShader(mesh.Setup.Layout, shader));
        int slot = 0;
        // Textures take the fragment slots in the order listed, so for the two-image programs lens
        // 0's picture comes first and lens 1's second.
        for (const Oryol::Id& t : textures) ds.FSTexture[slot++] = t;
        Oryol::RenderPassPool pool(ctx, 1);
        const Oryol::RenderPassPool::PassInfo pass = pool.Acquire(width, height, false, false);
        // The clear colour matches none of the expectations. It reads back as about 51, 102, 153,
        // which is not grey, black or white, and as a texel it decodes to marker 153 >> 4 = 9,
        // while the pictures here use 1 and 2. A pixel that was not drawn therefore fails its
        // check.
        gfx->BeginPassById(pass.pass, Oryol::PassAction::Clear(glm::vec4(0.2f, 0.4f, 0.6f, 1.0f)));
        gfx->ApplyViewPort(0, 0, width, height);
        gfx->ApplyDrawState(ds);
        // The pass-through programs have no vertex uniforms, so their tests pass null and size 0.
        if (vs != nullptr) gfx->ApplyUniformBlock(Oryol::ShaderStage::VS, 0, 0, vs, vsSize);
        // One vec4 of 16 bytes. What its components mean depends on the program: a limit angle in
        // x, or mirror flag, taper flag and blend width, or the sticker's width and height.
        gfx->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, 0, &fs, 16);
        gfx->Draw(0);
        gfx->EndPass();
        // The pixels are copied out before the pass goes back to the pool.
        Picture read = ReadPass(pass.pass, width, height);
        gfx->CommitFrameWithoutPresent();
        pool.Release(pass);
        return read;
    }

    // Compares the interior grid vertices (i rows up from the bottom, j columns from the left) with
    // their expectations; the outer ring of vertices lies on the edges of the drawn quad.
    int Check(const Picture& read, int columns, int rows, const std::function<Expect(int i, int j)>& expect) {
        int compared = 0;
        int failures = 0;
        for (int i = 1; i < rows; ++i) {
            for (int j = 1; j < columns; ++j) {
                const Expect e = expect(i, j);
                if (e.kind == Expect::kSkip) continue;
                ++compared;
                // Grid rows count up from the bottom and picture rows down from the top. With 8
                // grid rows the pass has 9 pixel rows, and vertex row 1 is picture row 7.
                const glm::u8vec4 got = read.at(j, rows - i);
                bool ok = true;
                std::string want;
                switch (e.kind) {
                    case Expect::kTexel: {
                        const vel_testing::SampledTexel t = DecodeTexel(got);
                        const double n = vel_testing::kCoordinateSize;
                        // The texture clamps to its edge, so a coordinate outside 0..1 must give
                        // the edge texel, whose centre is half a texel inside.
                        const glm::dvec2 texel = glm::clamp(e.uv * n, 0.5, n - 0.5);
                        // A texel's centre is its index plus 0.5. For uv.x = 0.25 the target is
                        // 256, so texels 255 and 256 both pass (255.5 and 256.5) and 254 does not.
                        // The slack covers float rounding in the program at texel borders.
                        ok = got.a == 255 && t.marker == e.marker && std::abs(t.x + 0.5 - texel.x) <= 1.0 &&
                             std::abs(t.y + 0.5 - texel.y) <= 1.0;
                        want = "texel " + std::to_string(texel.x) + "," + std::to_string(texel.y) + " of picture " +
                               std::to_string(e.marker);
                        break;
                    }
                    case Expect::kGrey:
                        // The channels must be equal, because the sources are pure black and
                        // white. The 1.5 levels allow for 8-bit rounding and float arithmetic.
                        ok = std::abs(got.r - e.grey) <= 1.5 && got.g == got.r && got.a == 255;
                        want = "grey " + std::to_string(e.grey);
                        break;
                    case Expect::kBlack:
                        ok = got == glm::u8vec4(0, 0, 0, 255);
                        want = "opaque black";
                        break;
                    case Expect::kClearWhite:
                        ok = got == glm::u8vec4(255, 255, 255, 0);
                        want = "transparent white";
                        break;
                    case Expect::kSkip: break;
                }
                // The counter rises for every failure, but only the first eight are printed. The
                // total is reported after the loops.
                if (!ok && failures++ < 8) {
                    ADD_FAILURE() << "vertex row " << i << " column " << j << ": got " << int(got.r) << ","
                                  << int(got.g) << "," << int(got.b) << "," << int(got.a) << ", want " << want;
                }
            }
        }
        EXPECT_EQ(0, failures);
        // Skipped vertices are not counted, so a caller can assert that enough of the grid was
        // really compared.
        return compared;
    }

    // Grid vertex (i, j) of a columns x rows plane lands on pixel (j, i) of a (columns + 1) x (rows + 1) pass.
    static glm::mat4 GridMvp(int columns, int rows) {
        // Shrinks a plane spanning -1..1 so that its outer vertices sit half a pixel inside the
        // pass. For 16 columns, vertex 4 is at x = -0.5, scaled to -8/17; in a pass 17 pixels wide
        // that is (1 - 8/17) / 2 * 17 = 4.5, the centre of pixel 4.
        return glm::scale(glm::mat4(1.0f), glm::vec3(float(columns) / (columns + 1), float(rows) / (rows + 1), 1.0f));
    }

    // The lens-stitch uniforms of the double programs: L0, L1, lens constants, S, O, MVP.
    std::vector<glm::vec4> DoubleStitchBlock(double blend, const glm::mat4& s, const glm::mat4& o,
                                             const glm::mat4& mvp) {
        // 24 rows of 16 bytes make the 384 bytes that callers pass to Draw and that the
        // declaration test expects of the program's block.
        std::vector<glm::vec4> b(24);
        const glm::mat4 l0 = L0();
        const glm::mat4 l1 = L1();
        const FisheyeImageModel& a = model_->lenses[0];
        const FisheyeImageModel& c = model_->lenses[1];
        PutMatrix(b, 0, l0);
        PutMatrix(b, 4, l1);
        b[8] = glm::vec4(a.c0, a.c1, a.c2, a.c3);
        // The blend width is sent twice, here for the vertex stage and in z of the fragment
        // uniform. A test must give both the same value.
        b[9] = glm::vec4(a.c4, a.fov, float(blend), float(a.width));
        b[10] = glm::vec4(float(a.height), a.centerX, a.centerY, a.radius);
        // Lens 1 adds only its circle. Its polynomial, field of view and image size come from lens
        // 0's rows above, which is why the expectations for lens 1 combine lens0_ with Circle(1).
        b[11] = glm::vec4(c.centerX, c.centerY, c.radius, 0.0f);
        PutMatrix(b, 12, s);
        PutMatrix(b, 16, o);
        PutMatrix(b, 20, mvp);
        return b;
    }
    // World direction to lens space: the base matrix acts first, then the lens's own rotation.
    glm::mat4 L0() const { return model_->lenses[0].RotateMatrix() * LensBaseMatrix(); }
    glm::mat4 L1() const {
        // Lens 1 gets an extra half turn about Z between the base matrix and its own rotation.
        return model_->lenses[1].RotateMatrix() * glm::rotate(glm::mat4(1.0f), float(kPi), glm::vec3(0, 0, 1)) *
               LensBaseMatrix();
    }
    glm::dvec3 Circle(int lens) const {
        const FisheyeImageModel& l = model_->lenses[size_t(lens)];
        return glm::dvec3(l.centerX, l.centerY, l.radius);
    }

    // A grid whose vertices carry what a test chooses: the pass-through programs' inputs.
    struct PassThroughVertex {
        // The default looks straight along -Z, at angle 0 from it.
        glm::vec4 pos{0, 0, -1, 0};  // v_pos
        float alpha = 1.0f;
        glm::vec2 texcoord0{0.5f, 0.5f};
        glm::vec2 texcoord1{0.5f, 0.5f};
    };
    static Oryol::SetupAndData<Oryol::MeshSetup> PassThroughMesh(const Oryol::VertexLayout& layout, int columns,
                                                                 int rows,
                                                                 const std::function<PassThroughVertex(int, int)>& at) {
        // The plane supplies the indices and the vertex buffer; the loop below then overwrites the
        // vertex attributes.
        Oryol::SetupAndData<Oryol::MeshSetup> mesh = BuildPlane(columns, rows, layout, glm::mat3(1.0f));
        const glm::mat4 mvp = GridMvp(columns, rows);
        uint8_t* data = mesh.Data.Data();
        const auto put = [&](int v, VertexAttr::Code attr, const void* value, size_t size) {
            const int comp = layout.ComponentIndexByVertexAttr(attr);
            // Attributes that the layout lacks are skipped, so one function serves both the
            // single-lens and the double-lens layouts. The sizes are fixed by the calls below, so
            // the layout's formats must match them: Position has to be Float4, as a Float3 would
            // be overrun by the 16 bytes.
            if (comp >= 0) std::memcpy(data + v * layout.ByteSize() + layout.ComponentByteOffset(comp), value, size);
        };
        for (int i = 0; i <= rows; ++i) {
            for (int j = 0; j <= columns; ++j) {
                // Vertices run left to right, then up row by row, columns + 1 to a row: with 6
                // columns, i = 1 and j = 2 is vertex 9. This must agree with the order BuildPlane
                // uses, since its indices are kept.
                const int v = j + (columns + 1) * i;
                const PassThroughVertex p = at(i, j);
                // The grid matrix is applied here on the CPU, because the pass-through programs
                // take no matrix.
                const glm::vec4 position = mvp * glm::vec4(2.0f * j / columns - 1, 2.0f * i / rows - 1, 0, 1);
                put(v, VertexAttr::Position, &position, 16);
                put(v, VertexAttr::Instance0, &p.pos, 16);
                put(v, VertexAttr::Instance1, &p.alpha, 4);
                put(v, VertexAttr::TexCoord0, &p.texcoord0, 8);
                put(v, VertexAttr::TexCoord1, &p.texcoord1, 8);
            }
        }
        return mesh;
    }

    Oryol::ResourceLabel label_;
    std::shared_ptr<FisheyeModel> model_;
    // Constants of lens 0; tests also use them for lens 1, with that lens's circle.
    LensUniforms lens0_;
    Oryol::Id coords1_, coords2_, white_, black_, halves_;
};

// The seam-blend runs: the one-image source with its taper flag on and off, and the two-image
// source, whose taper follows no flag.
struct BlendRun {
    bool twoImages;
    // A float because it goes straight into y of the fragment uniform.
    float taperFlag;
    bool taper;  // what the program must do
    std::string Name() const {
        return std::string(twoImages ? "two images" : "one image") + (taperFlag > 0 ? ", taper on" : "");
    }
};
// The last run has the flag off and still expects the taper, which shows that the two-image source
// ignores the flag.
const BlendRun kBlendRuns[] = {{false, 1, true}, {false, 0, false}, {true, 0, true}};

Oryol::VertexLayout PlaneLayout() {
    Oryol::VertexLayout layout;
    layout.Add(VertexAttr::Position, VertexFormat::Float3).Add(VertexAttr::TexCoord0, VertexFormat::Float2);
    return layout;
}

glm::vec4 OnEquator(double psiDegrees) {
    // Angle psi from -Z, in the x-z plane.
    const double p = psiDegrees / kDeg;
    // y is exactly 0, so the taper, which needs y below 0, does not touch these directions. psi 90
    // gives +X.
    return glm::vec4(float(std::sin(p)), 0.0f, float(-std::cos(p)), 1.0f);
}

TEST_F(StitchProgramTest, AllEightProgramsCompileAndLinkWithTheirDeclarations) {
    struct Program {
        Oryol::ShaderSetup setup;
        const char* name;
        int blocks;
        int textures;
    };
    const Program programs[] = {
        {NormalProgram(), "NormalProgram", 1, 1},
        {SingleFisheyeStitchProgram(), "SingleFisheyeStitchProgram", 2, 1},
        {DynamicVertexSingleFisheyeStitchProgram(), "DynamicVertexSingleFisheyeStitchProgram", 1, 1},
        {DoubleFisheyeStitchProgram(), "DoubleFisheyeStitchProgram", 2, 1},
        {DoubleFisheye2TexturesStitchProgram(), "DoubleFisheye2TexturesStitchProgram", 2, 2},
        {DynamicVertexDoubleFisheyeStitchProgram(), "DynamicVertexDoubleFisheyeStitchProgram", 1, 1},
        {DynamicVertexDoubleFisheye2TexturesStitchProgram(), "DynamicVertexDoubleFisheye2TexturesStitchProgram", 1, 2},
        {StickerFlattenProgram(), "StickerFlattenProgram", 2, 1},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        EXPECT_STREQ(p.name, p.setup.Locator.Location().AsCStr());
        EXPECT_EQ(0,
                  std::strncmp("#version 330\n", p.setup.VertexShaderSource(Oryol::ShaderLang::GLSL330).AsCStr(), 13));
        EXPECT_EQ(p.blocks, p.setup.NumUniformBlocks());
        EXPECT_EQ(p.textures, p.setup.NumTextures());
        const Oryol::Id shader = gfx->CreateShader(p.setup);
        // The sources are compiled by the driver here, so an error in the GLSL shows up as a state
        // other than Valid.
        EXPECT_EQ(Oryol::ResourceState::Valid, gfx->QueryResourceInfo(shader).State);
    }
    const Oryol::ShaderSetup dbl = DoubleFisheyeStitchProgram();
    EXPECT_STREQ("_69", dbl.UniformBlockType(0).AsCStr());
    // The same size as the 24 rows built by DoubleStitchBlock.
    EXPECT_EQ(384u, dbl.UniformBlockByteSize(0));
    EXPECT_EQ(2261774691u, dbl.UniformBlockTypeHash(0));
    EXPECT_STREQ("FSParam", dbl.UniformBlockName(1).AsCStr());
    EXPECT_EQ(Oryol::ShaderStage::FS, dbl.UniformBlockBindStage(1));
    const Oryol::ShaderSetup two = DynamicVertexDoubleFisheye2TexturesStitchProgram();
    EXPECT_STREQ("samplerImageRight", two.TexName(1).AsCStr());
    // Slot 1 is the second texture in the list given to Draw, which is lens 1's picture.
    EXPECT_EQ(1, two.TexBindSlot(1));
    // Instance1 carries the per-vertex alpha that PassThroughMesh writes.
    EXPECT_TRUE(two.InputLayout().Contains(VertexAttr::Instance1));
}

TEST_F(StitchProgramTest, NormalProgramAppliesMvpAndTextureMatrix) {
    const int columns = 16, rows = 8;
    Oryol::VertexLayout layout;
    layout.Add(VertexAttr::Position, VertexFormat::Float3).Add(VertexAttr::TexCoord0, VertexFormat::Float2);
    // The scale acts first, then the shift, so a plane coordinate t becomes 0.5 * t plus the
    // offset. The middle vertex, j = 8 and i = 4, samples 0.5, 0.375. Different offsets in x and y
    // expose swapped axes.
    const glm::mat4 texMatrix =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.125f, 0)), glm::vec3(0.5f, 0.5f, 1));
    const glm::mat4 block[2] = {GridMvp(columns, rows), texMatrix};
    const Picture read = Draw(NormalProgram(), BuildPlane(columns, rows, layout, glm::mat3(1.0f)), block, 128,
                              glm::vec4(0), {coords1_}, columns + 1, rows + 1);
    const int compared = Check(read, columns, rows, [&](int i, int j) {
        return Expect{Expect::kTexel, glm::dvec2(0.25 + 0.5 * j / columns, 0.125 + 0.5 * i / rows), 1};
    });
    // No vertex is skipped here, so all 15 * 7 = 105 interior ones must have been compared.
    EXPECT_EQ((columns - 1) * (rows - 1), compared);
}

TEST_F(StitchProgramTest, SingleStitchLooksUpTheLensAndBlacksOutPastTheLimitAngle) {
    const int columns = 36, rows = 18;
    // Two rotations about different axes, so that swapping them or inverting the wrong one changes
    // the result.
    const glm::mat4 s = glm::rotate(glm::mat4(1.0f), 0.2f, glm::normalize(glm::vec3(0.3f, 1, 0.2f)));
    const glm::mat4 o = glm::rotate(glm::mat4(1.0f), -0.35f, glm::vec3(1, 0, 0));
    // About 100 degrees, so the picture reaches past the equator of the -Z axis and black fills
    // the rest.
    const double limit = 1.75;  // radians from -Z
    const float scale = 2.0f * float(kPi), offset = 0.3f;
    const FisheyeImageModel& lens = model_->lenses[0];
    // 20 rows of 16 bytes, the 320 passed to Draw.
    std::vector<glm::vec4> b(20);
    const glm::mat4 l = L0();
    const glm::mat4 mvp = GridMvp(columns, rows);
    PutMatrix(b, 0, l);
    b[4] = glm::vec4(lens.c0, lens.c1, lens.c2, lens.c3);
    // The third slot, the blend width in the double programs, stays 0 as there is no second lens.
    b[5] = glm::vec4(lens.c4, lens.fov, 0.0f, float(lens.width));
    b[6] = glm::vec4(float(lens.height), lens.centerX, lens.centerY, lens.radius);
    b[7] = glm::vec4(scale, offset, 0, 0);
    PutMatrix(b, 8, s);
    PutMatrix(b, 12, o);
    PutMatrix(b, 16, mvp);
    const Picture read = Draw(SingleFisheyeStitchProgram(), BuildPlane(columns, rows, PlaneLayout(), glm::mat3(1.0f)),
                              b.data(), 320, glm::vec4(float(limit), 0, 0, 0), {coords1_}, columns + 1, rows + 1);
    int black = 0;
    const int compared = Check(read, columns, rows, [&](int i, int j) {
        // The bottom row is phi = pi, straight down, and the top row phi = 0.
        const double phi = (1.0 - double(i) / rows) * kPi;
        const double lambda = double(j) / columns * scale + offset;
        const glm::dvec3 d = OutputDirection(phi, lambda, s, o);
        const double a = std::atan2(std::hypot(d.x, d.y), -d.z);
        // This close to the limit, the program's float arithmetic may fall on either side.
        if (std::abs(a - limit) < 1e-4) return Expect{};
        if (a > limit) {
            ++black;
            return Expect{Expect::kBlack};
        }
        return Expect{Expect::kTexel, LensCoord(glm::dvec3(glm::dmat4(l) * glm::dvec4(d, 1.0)), lens0_, Circle(0)), 1};
    });
    // Of the 35 * 17 = 595 interior vertices. The two counts keep the test from passing when
    // nearly everything is skipped or nothing turns black.
    EXPECT_GT(compared, 400);
    EXPECT_GT(black, 50);
}

TEST_F(StitchProgramTest, DoubleStitchLooksUpBothLensesAndBlendsAcrossTheSeam) {
    const int columns = 144, rows = 36;  // 2.5 degrees of longitude, 5 of latitude
    const double blend = 10;
    const glm::mat4 mvp = GridMvp(columns, rows);
    const auto direction = [&](int i, int j, const glm::mat4& s, const glm::mat4& o) {
        return OutputDirection((1.0 - double(i) / rows) * kPi, 1.5 * kPi - 2 * kPi * j / columns, s, o);
    };

    // Lens coordinates, with the stabiliser and orientation turned and lens 0 mirrored.
    const glm::mat4 s = glm::rotate(glm::mat4(1.0f), 0.15f, glm::normalize(glm::vec3(1, 0.4f, 0)));
    const glm::mat4 o = glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 1, 0));
    std::vector<glm::vec4> b = DoubleStitchBlock(blend, s, o, mvp);
    for (const bool twoImages : {false, true}) {
        SCOPED_TRACE(twoImages ? "two images" : "one image");
        const Picture read =
            twoImages
                ? Draw(DoubleFisheye2TexturesStitchProgram(), BuildPlane(columns, rows, PlaneLayout(), glm::mat3(1.0f)),
                       b.data(), 384, glm::vec4(1, 0, float(blend), 0), {coords1_, coords2_}, columns + 1, rows + 1)
                : Draw(DoubleFisheyeStitchProgram(), BuildPlane(columns, rows, PlaneLayout(), glm::mat3(1.0f)),
                       b.data(), 384, glm::vec4(1, 0, float(blend), 0), {coords1_}, columns + 1, rows + 1);
        int lens0 = 0, lens1 = 0;
        Check(read, columns, rows, [&](int i, int j) {
            const glm::dvec3 d = direction(i, j, s, o);
            const double alpha = SeamWeight(d, blend);
            // Inside the band the output mixes two coordinate texels, and a mixed colour no longer
            // decodes to a position. The second half of this test covers the band with black and
            // white sources.
            if (alpha > 0 && alpha < 1) return Expect{};
            if (alpha == 1) {
                ++lens0;
                glm::dvec2 c = LensCoord(glm::dvec3(glm::dmat4(L0()) * glm::dvec4(d, 1.0)), lens0_, Circle(0));
                // Lens 0 lies in the left half of the shared image, so mirroring it means
                // reflecting within 0..0.5: 0.1 becomes 0.4.
                c.x = 0.5 - c.x;
                // With two images each half fills a picture of its own, so 0.4 becomes 0.8.
                if (twoImages) c.x *= 2;
                return Expect{Expect::kTexel, c, 1};
            }
            ++lens1;
            glm::dvec2 c = LensCoord(glm::dvec3(glm::dmat4(L1()) * glm::dvec4(d, 1.0)), lens0_, Circle(1));
            // The right half, 0.5..1, is stretched to 0..1: 0.75 becomes 0.5.
            if (twoImages) c.x = (c.x - 0.5) * 2;
            return Expect{Expect::kTexel, c, twoImages ? 2 : 1};
        });
        EXPECT_GT(lens0, 1000);
        EXPECT_GT(lens1, 1000);
    }

    // Seam weights, untouched by stabiliser and orientation: white lens 0 over black lens 1.
    const glm::mat4 one(1.0f);
    // With identity matrices the directions are plain grid angles, so columns fall on known angles
    // from -Z.
    b = DoubleStitchBlock(blend, one, one, mvp);
    for (const BlendRun& run : kBlendRuns) {
        SCOPED_TRACE(run.Name());
        const Picture read =
            run.twoImages
                ? Draw(DoubleFisheye2TexturesStitchProgram(), BuildPlane(columns, rows, PlaneLayout(), glm::mat3(1.0f)),
                       b.data(), 384, glm::vec4(0, run.taperFlag, float(blend), 0), {white_, black_}, columns + 1,
                       rows + 1)
                : Draw(DoubleFisheyeStitchProgram(), BuildPlane(columns, rows, PlaneLayout(), glm::mat3(1.0f)),
                       b.data(), 384, glm::vec4(0, run.taperFlag, float(blend), 0), {halves_}, columns + 1, rows + 1);
        Check(read, columns, rows, [&](int i, int j) {
            const glm::dvec3 d = direction(i, j, one, one);
            const double alpha = SeamWeight(d, blend);
            // Outside the full band the taper and the curve change nothing: a narrower band is
            // also 0 or 1 there, and SCurve keeps both values.
            if (alpha == 0 || alpha == 1) return Expect{Expect::kGrey, {}, 0, 255 * alpha};
            return Expect{Expect::kGrey, {}, 0, 255 * BlendWeight(d, blend, run.taper)};
        });
        // On the equator, 85 to 95 degrees from -Z: 1 up to 85, 0 from 95, the S-curve between.
        const int equator = rows / 2;
        // Longitude falls as the column grows: column 34 looks 95 degrees from -Z, column 38 85 degrees.
        const double want[] = {0, 255 * 0.5 * std::pow(0.5, 5.2), 127.5, 255 * (1 - 0.5 * std::pow(0.5, 5.2)), 255};
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(want[k], read.at(34 + k, rows - equator).r, 1.5) << "psi " << 95 - 2.5 * k;
        }
    }
}

TEST_F(StitchProgramTest, DynamicSingleStitchShowsThePictureUpToTheLimitAngle) {
    // Two rows leave one interior row, whose five interior columns take the five angles.
    const int columns = 6, rows = 2;
    Oryol::VertexLayout layout;
    layout.Add(VertexAttr::Position, VertexFormat::Float4)
        .Add(VertexAttr::TexCoord0, VertexFormat::Float2)
        .Add(VertexAttr::Instance0, VertexFormat::Float4);
    const double limit = 1.0;
    // Straight ahead, just inside and just past the limit, and far past it.
    const double angles[] = {0.0, limit - 0.01, limit + 0.01, 2.5, 0.4};
    // The modulo also gives the outer columns 0 and 6 a valid entry, although Check does not read
    // them.
    const auto angleAt = [&](int j) { return angles[(j + 4) % 5]; };  // column 1 takes the first
    const auto at = [&](int i, int j) {
        PassThroughVertex v;
        const double a = angleAt(j);
        // 0.6 and 0.8 keep the vector at unit length, so its angle from -Z is exactly a, and they
        // turn it off the x and y axes.
        v.pos = glm::vec4(float(std::sin(a)) * 0.6f, float(std::sin(a)) * 0.8f, float(-std::cos(a)), 1.0f);
        v.texcoord0 = glm::vec2(0.1f * j, 0.3f);
        return v;
    };
    const Picture read = Draw(DynamicVertexSingleFisheyeStitchProgram(), PassThroughMesh(layout, columns, rows, at),
                              nullptr, 0, glm::vec4(float(limit), 0, 0, 0), {coords1_}, columns + 1, rows + 1);
    Check(read, columns, rows, [&](int i, int j) {
        const double a = angleAt(j);
        // The nearest angles are 0.01 from the limit, far more than float rounding, so no vertex
        // has to be skipped.
        return a > limit ? Expect{Expect::kBlack} : Expect{Expect::kTexel, glm::dvec2(0.1 * j, 0.3), 1};
    });
    // A direction exactly at the limit still shows the picture.
    const Picture exact = Draw(DynamicVertexSingleFisheyeStitchProgram(),
                               PassThroughMesh(layout, columns, rows, [](int, int) { return PassThroughVertex{}; }),
                               nullptr, 0, glm::vec4(0, 0, 0, 0), {coords1_}, columns + 1, rows + 1);
    // The default vertex has angle 0 and the limit is 0, so the two are equal without rounding,
    // and the program must black out only angles strictly above the limit. Black would decode as
    // marker 0.
    EXPECT_EQ(1, DecodeTexel(exact.at(3, 1)).marker);
}

TEST_F(StitchProgramTest, DynamicDoubleStitchBlendsWithTheSCurveAndTheTaperFloor) {
    const int columns = 8, rows = 2;
    Oryol::VertexLayout layout;
    layout.Add(VertexAttr::Position, VertexFormat::Float4)
        .Add(VertexAttr::TexCoord0, VertexFormat::Float2)
        .Add(VertexAttr::TexCoord1, VertexFormat::Float2)
        .Add(VertexAttr::Instance0, VertexFormat::Float4)
        .Add(VertexAttr::Instance1, VertexFormat::Float);
    const double blend = 10;
    // Far below the horizon, where the taper narrows the band to its floor of 5 degrees.
    const double down = -0.95;
    // x is chosen so that x and y together have length sin 91, which with z = -cos 91 gives a unit
    // vector 91 degrees from -Z at the wanted y.
    const glm::vec4 low(float(std::sqrt(std::pow(std::sin(91 / kDeg), 2) - down * down)), float(down),
                        float(-std::cos(91 / kDeg)), 1.0f);
    const glm::vec4 cases[] = {
        OnEquator(87.5), OnEquator(90), OnEquator(92.5), low, glm::vec4(0, -1, 0, 1), OnEquator(89), low};
    // Columns 1 to 7 take the seven cases in order; the outer columns 0 and 8 wrap round to valid
    // entries.
    const auto caseAt = [&](int j) { return cases[(j + 6) % 7]; };  // column 1 takes the first
    const auto at = [&](int i, int j) {
        PassThroughVertex v;
        v.pos = caseAt(j);
        // Any alpha other than 0 or 1 would do: it only marks the vertex as lying in the band. The
        // weight itself must come from the direction, so 0.5 does not appear in the expectation.
        v.alpha = 0.5f;
        // 0.25 is its own mirror image within 0..0.5, so the mirror flag cannot change the sample.
        v.texcoord0 = glm::vec2(0.25f, 0.5f);  // lens 0: the white half, mirrored or not
        v.texcoord1 = glm::vec2(0.75f, 0.5f);  // lens 1: the black half
        return v;
    };
    for (const BlendRun& run : kBlendRuns) {
        SCOPED_TRACE(run.Name());
        const glm::vec4 fs(1, run.taperFlag, float(blend), 0);
        const Picture read =
            run.twoImages
                ? Draw(DynamicVertexDoubleFisheye2TexturesStitchProgram(), PassThroughMesh(layout, columns, rows, at),
                       nullptr, 0, fs, {white_, black_}, columns + 1, rows + 1)
                : Draw(DynamicVertexDoubleFisheyeStitchProgram(), PassThroughMesh(layout, columns, rows, at), nullptr,
                       0, fs, {halves_}, columns + 1, rows + 1);
        Check(read, columns, rows, [&](int i, int j) {
            return Expect{Expect::kGrey, {}, 0, 255 * BlendWeight(glm::dvec3(caseAt(j)), blend, run.taper)};
        });
        // Straight down the band is 5 degrees wide and the weight is still one half.
        EXPECT_NEAR(127.5, read.at(5, 1).r, 1.5);
        // 91 degrees from -Z at y = -0.95: weight 0.3 with the 5-degree floor, 0.4 over the full 10 degrees.
        EXPECT_NEAR(255 * 0.5 * std::pow(run.taper ? 0.6 : 0.8, 5.2), read.at(4, 1).r, 1.5);
    }

    // alpha 1 takes lens 0, mirrored; alpha 0 takes lens 1.
    for (const bool twoImages : {false, true}) {
        for (const float alpha : {1.0f, 0.0f}) {
            SCOPED_TRACE(std::string(twoImages ? "two images" : "one image") + (alpha == 1 ? ", lens 0" : ", lens 1"));
            const auto pure = [&](int i, int j) {
                PassThroughVertex v;
                // By direction alone this vertex would mix both lenses half and half. Reading one
                // clean texel shows that alpha 0 or 1 bypasses the blend.
                v.pos = OnEquator(90);
                v.alpha = alpha;
                v.texcoord0 = glm::vec2(0.05f * j, 0.3f);
                // The v values 0.3 and 0.7 differ between the lenses, so the one-image run also
                // shows which lens was sampled.
                v.texcoord1 = glm::vec2(0.5f + 0.05f * j, 0.7f);
                return v;
            };
            const Picture read = twoImages ? Draw(DynamicVertexDoubleFisheye2TexturesStitchProgram(),
                                                  PassThroughMesh(layout, columns, rows, pure), nullptr, 0,
                                                  glm::vec4(1, 0, 10, 0), {coords1_, coords2_}, columns + 1, rows + 1)
                                           : Draw(DynamicVertexDoubleFisheyeStitchProgram(),
                                                  PassThroughMesh(layout, columns, rows, pure), nullptr, 0,
                                                  glm::vec4(1, 0, 10, 0), {coords1_}, columns + 1, rows + 1);
            Check(read, columns, rows, [&](int i, int j) {
                if (alpha == 1) {
                    // For j = 1, 0.05 mirrors to 0.45, or 0.9 in a picture of its own.
                    const double x = 0.5 - 0.05 * j;
                    return Expect{Expect::kTexel, glm::dvec2(twoImages ? 2 * x : x, 0.3), 1};
                }
                const double x = 0.5 + 0.05 * j;
                return Expect{Expect::kTexel, glm::dvec2(twoImages ? (x - 0.5) * 2 : x, 0.7), twoImages ? 2 : 1};
            });
        }
    }
}

TEST_F(StitchProgramTest, StickerFlattenPaintsTheStickerWindowAndLeavesTransparentWhiteAround) {
    const int columns = 72, rows = 36;
    const glm::mat4 orientation = glm::rotate(glm::mat4(1.0f), 1.1f, glm::normalize(glm::vec3(1, 0, 0.3f)));
    const glm::mat4 inverse = glm::inverse(orientation);
    const float width = 1.2f, height = 0.8f;
    // The vertex stage mirrors y and this MVP mirrors it back.
    const glm::mat4 block[2] = {glm::scale(GridMvp(columns, rows), glm::vec3(1, -1, 1)), inverse};
    Oryol::VertexLayout layout;
    layout.Add(VertexAttr::Position, VertexFormat::Float3).Add(VertexAttr::TexCoord0, VertexFormat::Float2);
    const Picture read = Draw(StickerFlattenProgram(), BuildPlane(columns, rows, layout, glm::mat3(1.0f)), block, 128,
                              glm::vec4(width, height, 0, 0), {coords1_}, columns + 1, rows + 1);
    int inside = 0, outside = 0;
    Check(read, columns, rows, [&](int i, int j) {
        const double phi = double(i) / rows * kPi;
        const double lambda = 2 * kPi * j / columns + 0.5 * kPi;
        const glm::dvec3 v =
            glm::dvec3(glm::dmat4(inverse) * glm::dvec4(std::sin(phi) * std::cos(lambda), std::cos(phi),
                                                        std::sin(phi) * std::sin(lambda), 1.0));
        double u = std::atan2(v.x, v.y), w = std::atan2(v.z, v.y);
        // The sticker is centred on -Y, where atan2 jumps from pi to -pi. Moving both angles to
        // 0..2 pi makes the window continuous there: -pi + 0.1 becomes pi + 0.1.
        if (u < 0) u += 2 * kPi;
        if (w < 0) w += 2 * kPi;
        // width and height are angles in radians, and pi is the centre. With width 1.2, u = pi +
        // 0.3 gives 0.5 - 0.25 = 0.25.
        const glm::dvec2 uv(0.5 + (kPi - u) / width, 0.5 + (kPi - w) / height);
        const double edge = std::min({std::abs(uv.x), std::abs(uv.x - 1), std::abs(uv.y), std::abs(uv.y - 1)});
        // On the window's border, float rounding in the program may choose either side.
        if (edge < 1e-3) return Expect{};
        if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1) {
            ++outside;
            return Expect{Expect::kClearWhite};
        }
        ++inside;
        return Expect{Expect::kTexel, uv, 1};
    });
    // The sticker covers a small part of the 71 * 35 interior vertices, so the minimum inside is
    // low; both counts make sure each branch was exercised.
    EXPECT_GT(inside, 20);
    EXPECT_GT(outside, 1000);
}

}  // namespace
}  // namespace kelrender
