//------------------------------------------------------------------------------
//  A textured sphere built with the mesh builder, drawn through a scene and a
//  perspective camera into a pooled offscreen pass, saved as PNG and compared
//  with the pixels a ray-cast of the same sphere expects.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <glm/gtc/matrix_transform.hpp>
#include "Assets/Gfx/MeshBuilder.h"
#include "Engine/Base/PerspectiveCamera.h"
#include "Engine/Render/RenderPassPool.h"
#include "Engine/Render/Scene.h"
#include "Gfx/PipelineSetup.h"
#include "Gfx/ShaderSetup.h"
#include "Gfx/TextureSetup.h"
#include "RenderTestEnv.h"

using namespace Oryol;

namespace {
// Draws a rotated, textured sphere through the scene and pass pool, then checks the picture pixel
// by pixel against geometry computed on the CPU. TexturedSphere builds mesh, texture and pipeline
// in Setup; expectedPixel casts a ray through each pixel and reads the colour from the same texel
// function that filled the texture. Both sides must therefore agree on the sphere mapping, the
// matrices and the picture size. The rendered pixels also pass through a PNG file before they are
// compared.
class SphereRenderTest : public RenderTest::GfxFixture {};
const glm::vec3 Up(0.0f, 1.0f, 0.0f);
const float Pi = 3.14159265358979f;
// These give 49 * 97 = 4753 vertices, which fits the 16-bit indices of the mesh; a much finer grid
// would need wider ones.
const int Rings = 48;
const int Segments = 96;
// the texture: TexU x TexV texels, each with its own colour
const int TexU = 8;
const int TexV = 4;
const int Width = 160;
const int Height = 120;
const glm::u8vec4 Background(16, 24, 32, 255);

glm::u8vec4
texelColor(int u, int v) {
    // Red alone identifies u and green alone v. For u up to 7 and v up to 3 the channels stay
    // between 20 and 230, so no byte wraps round.
    return glm::u8vec4(20 + u * 30, 40 + v * 60, 230 - (u + v) * 20, 255);
}

/// point of the unit sphere at polar angle theta (from +y) and azimuth phi (from +z towards +x)
glm::vec3
spherePoint(float theta, float phi) {
    // Angle theta 0 gives (0, 1, 0). At theta Pi/2, phi 0 gives (0, 0, 1) and phi Pi/2 gives (1,
    // 0, 0).
    return glm::vec3(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi));
}

// The four vectors become the columns of the matrix, matching the column order in which glm stores
// the matrix that Render uploads.
const char* VertexShader =
    "#version 330\n"
    "uniform vec4 vsParams[4];\n"
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "    mat4 mvp = mat4(vsParams[0], vsParams[1], vsParams[2], vsParams[3]);\n"
    "    gl_Position = mvp * position;\n"
    "    uv = texcoord0;\n"
    "}\n";
const char* FragmentShader =
    "#version 330\n"
    "uniform sampler2D tex;\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = texture(tex, uv);\n"
    "}\n";

/// a unit UV sphere textured with one colour per texel
class TexturedSphere : public RenderObject {
public:
    TexturedSphere() : RenderObject("sphere", Up) {}

    int Setup() override {
        MeshBuilder mb;
        // One extra row and column: the first and last vertex of a ring share a position but need
        // u = 0 and u = 1, otherwise the last segment would run the texture backwards.
        mb.NumVertices = (Rings + 1) * (Segments + 1);
        mb.NumIndices = Rings * Segments * 6;
        mb.IndexType = IndexType::Index16;
        mb.Layout = {{VertexAttr::Position, VertexFormat::Float3}, {VertexAttr::TexCoord0, VertexFormat::Float2}};
        mb.PrimitiveGroups.Add(PrimitiveGroup(0, mb.NumIndices));
        mb.Begin();
        for (int r = 0; r <= Rings; r++) {
            for (int s = 0; s <= Segments; s++) {
                const int v = r * (Segments + 1) + s;
                const glm::vec3 p = spherePoint(Pi * r / Rings, 2.0f * Pi * s / Segments);
                mb.Vertex(v, VertexAttr::Position, p.x, p.y, p.z);
                // u follows the azimuth and v the polar angle linearly; expectedPixel relies on
                // exactly this mapping.
                mb.Vertex(v, VertexAttr::TexCoord0, float(s) / Segments, float(r) / Rings);
            }
        }
        int i = 0;
        for (int r = 0; r < Rings; r++) {
            for (int s = 0; s < Segments; s++) {
                const int v0 = r * (Segments + 1) + s;
                const int v1 = v0 + Segments + 1;
                // Two triangles per quad, sharing the edge from v1 to v0 + 1. The first quad has
                // v0 = 0 and v1 = 97 and yields 0, 97, 1 and 1, 97, 98. At each pole one of the
                // two has no area, as two of its corners coincide.
                for (int v : {v0, v1, v0 + 1, v0 + 1, v1, v1 + 1}) {
                    mb.Index(i++, v);
                }
            }
        }
        const SetupAndData<MeshSetup> mesh = mb.Build();
        this->drawState.Mesh[0] = this->gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());

        std::vector<glm::u8vec4> pixels;
        for (int v = 0; v < TexV; v++) {
            for (int u = 0; u < TexU; u++) {
                // Rows are stored from v = 0 upwards, so the first row lands at texture coordinate
                // 0, the pole on +y.
                pixels.push_back(texelColor(u, v));
            }
        }
        TextureSetup ts = TextureSetup::FromPixelData2D(TexU, TexV, 1, PixelFormat::RGBA8);
        ts.Sampler.WrapU = TextureWrapMode::ClampToEdge;
        ts.Sampler.WrapV = TextureWrapMode::ClampToEdge;
        ts.ImageData.Offsets[0][0] = 0;
        // The size is in bytes: 32 texels of 4 bytes make 128.
        ts.ImageData.Sizes[0][0] = int(pixels.size() * 4);
        this->drawState.FSTexture[0] = this->gfx()->CreateTexture(ts, pixels.data(), ts.ImageData.Sizes[0][0]);

        ShaderSetup ss;
        ss.SetProgramFromSources(ShaderLang::GLSL330, VertexShader, FragmentShader);
        ss.SetInputLayout(mb.Layout);
        ss.AddUniformBlock("vsParams", "vsParams", 0, 64, ShaderStage::VS, 0);
        ss.AddTexture("tex", TextureType::Texture2D, ShaderStage::FS, 0);
        const Id shader = this->gfx()->CreateShader(ss);
        PipelineSetup ps = PipelineSetup::FromLayoutAndShader(mb.Layout, shader);
        // The triangles are not sorted by distance, so the depth test has to decide which side of
        // the sphere is seen.
        ps.DepthStencilState.DepthWriteEnabled = true;
        ps.DepthStencilState.DepthCmpFunc = CompareFunc::LessEqual;
        this->drawState.Pipeline = this->gfx()->CreatePipeline(ps);

        // Creation is judged by the state of each resource. The -1 travels up through the scene's
        // Init and stops the test there.
        for (const Id& id : {this->drawState.Mesh[0], this->drawState.FSTexture[0], shader, this->drawState.Pipeline}) {
            if (ResourceState::Valid != this->gfx()->QueryResourceInfo(id).State) {
                return -1;
            }
        }
        return 0;
    }

    int Render(Camera* camera) override {
        // Read from right to left: model to world, then to view, then to clip space. Vectors stand
        // on the right of the matrix in the shader as well.
        const glm::mat4 mvp = camera->GetProjectionMatrix() * camera->GetViewMatrix() * this->GetWorldMatrix();
        this->gfx()->ApplyDrawState(this->drawState);
        // The matrix is 64 bytes, exactly the four vec4 of vsParams.
        this->gfx()->ApplyUniformBlock(ShaderStage::VS, 0, 0, &mvp, sizeof(mvp));
        // Group 0 is the single primitive group that Setup added, covering all indices.
        this->gfx()->Draw(0);
        return 0;
    }

    DrawState drawState;
};

/// the colour a ray-cast of the analytic sphere expects at a pixel (GL rows, bottom first);
/// false where the tessellation may differ: near the outline, texel borders and the poles
bool
expectedPixel(const glm::mat4& invViewProj, const glm::mat4& invModel, int x, int y, glm::u8vec4& out) {
    // The half steps aim at pixel centres: x = 0 maps to -0.99375 and x = 159 to 0.99375.
    const glm::vec2 ndc((x + 0.5f) / Width * 2.0f - 1.0f, (y + 0.5f) / Height * 2.0f - 1.0f);
    // The ray runs between the GL depth limits -1 and 1; dividing by w below undoes the
    // perspective.
    glm::vec4 nearPt = invViewProj * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farPt = invViewProj * glm::vec4(ndc, 1.0f, 1.0f);
    // In model space the sphere is the unit sphere at the origin with its texture unrotated, so
    // the rest needs no transform.
    const glm::vec3 o = glm::vec3(invModel * (nearPt / nearPt.w));
    const glm::vec3 d = glm::normalize(glm::vec3(invModel * (farPt / farPt.w)) - o);
    // The direction has unit length, so o - b * d is the point of the ray nearest the centre.
    const float b = glm::dot(o, d);
    const float closest = glm::length(o - b * d); // distance of the ray from the centre
    // Skips distances between 0.94 and 1.06, where the flat-sided mesh and the true sphere may
    // disagree on coverage. A ray at 1.1 is background, one at 0.9 hits.
    if (std::fabs(closest - 1.0f) < 0.06f) {
        return false;
    }
    if (closest > 1.0f) {
        out = Background;
        return true;
    }
    // The smaller root of t * t + 2 * b * t + dot(o, o) - 1 = 0 is the hit nearer the camera. The
    // square root is defined because closest is below 1 here.
    const float t = -b - std::sqrt(b * b - (glm::dot(o, o) - 1.0f));
    const glm::vec3 p = o + t * d;
    // Rounding can push p.y slightly past 1, for which acos has no value.
    const float theta = std::acos(glm::clamp(p.y, -1.0f, 1.0f));
    float phi = std::atan2(p.x, p.z);
    // atan2 gives values from -Pi to Pi, while the mesh counts from 0 to 2 Pi. An angle of -Pi/2
    // becomes 3 Pi/2, which is column 6 of the texture.
    if (phi < 0.0f) {
        phi += 2.0f * Pi;
    }
    const float tu = phi / (2.0f * Pi) * TexU;
    const float tv = theta / Pi * TexV;
    const float margin = 0.08f;
    // Coordinates are in texels here: tu = 2.95 is too close to the border at 3 and is skipped,
    // 2.5 is compared.
    if (std::fabs(tu - std::round(tu)) < margin || std::fabs(tv - std::round(tv)) < margin || std::sin(theta) < 0.2f) {
        return false;
    }
    out = texelColor(glm::clamp(int(tu), 0, TexU - 1), glm::clamp(int(tv), 0, TexV - 1));
    return true;
}
} // namespace

//------------------------------------------------------------------------------
TEST_F(SphereRenderTest, TexturedSphereRendersToPng) {
    auto scene = std::make_shared<Scene>("Scene", Up);
    auto sphere = std::make_shared<TexturedSphere>();
    sphere->RotateY(0.6f);
    sphere->RotateX(0.3f);
    // The cast avoids integer division, which would turn 160 / 120 into 1 instead of 4/3.
    auto camera = std::make_shared<PerspectiveCamera>(Pi / 3.0f, float(Width) / Height, "camera", Up);
    camera->SetPosition(glm::vec3(0.0f, 0.5f, 3.0f));
    camera->LookAt(glm::vec3(0.0f));
    scene->AddChild(camera);
    scene->AddChild(sphere);
    ASSERT_EQ(0, scene->Init(this->ctx));

    // the far half of the sphere stays hidden only when the pass's depth buffer is attached
    RenderPassPool pool(this->ctx, 1);
    // Single-sampled, so no pixel is a blend of several samples and colours can be compared
    // exactly.
    const RenderPassPool::PassInfo pass = pool.Acquire(Width, Height, true, false);
    scene->OnBeforeRenderPass(camera.get());
    // The bytes are divided by 255 so that the 8-bit target stores them as the same values again,
    // which the exact background comparison needs.
    this->gfx->BeginPassById(pass.pass, PassAction::Clear(glm::vec4(glm::vec3(Background) / 255.0f, 1.0f)));
    // Must cover the whole target, because expectedPixel maps the full width and height to the
    // range -1 to 1.
    this->gfx->ApplyViewPort(0, 0, Width, Height);
    ASSERT_EQ(0, scene->Render(camera.get()));
    this->gfx->EndPass();
    scene->OnAfterRenderPass(camera.get());
    std::vector<glm::u8vec4> pixels(Width * Height);
    // Read back before the release, after which the pool may hand the pass to someone else or
    // destroy it.
    this->gfx->ReadPixels(0, 0, Width, Height, PixelFormat::RGBA8, pixels.data(), pass.pass, 0);
    this->gfx->CommitFrameWithoutPresent();
    pool.Release(pass);

    // GL rows run bottom-up, image rows top-down
    QImage rendered(Width, Height, QImage::Format_RGBA8888);
    for (int y = 0; y < Height; y++) {
        // Row 0 goes to image row 119. Both sides hold red, green, blue and alpha as consecutive
        // bytes, so a row can be copied whole.
        std::memcpy(rendered.scanLine(Height - 1 - y), &pixels[y * Width], Width * 4);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("sphere.png");
    ASSERT_TRUE(rendered.save(path, "PNG"));
    // The loaded image may use another pixel format, and the comparison below reads raw bytes in
    // RGBA order.
    const QImage png = QImage(path, "PNG").convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(Width, png.width());
    ASSERT_EQ(Height, png.height());

    // Neither camera nor sphere has moved since the draw, so these invert the matrices used for
    // it.
    const glm::mat4 invViewProj = glm::inverse(camera->GetProjectionMatrix() * camera->GetViewMatrix());
    const glm::mat4 invModel = glm::inverse(sphere->GetWorldMatrix());
    QImage expected(Width, Height, QImage::Format_RGBA8888);
    expected.fill(Qt::magenta); // pixels not compared
    int compared = 0, onSphere = 0, mismatches = 0;
    for (int y = 0; y < Height; y++) {
        for (int x = 0; x < Width; x++) {
            glm::u8vec4 want;
            if (!expectedPixel(invViewProj, invModel, x, y, want)) {
                continue;
            }
            const int row = Height - 1 - y;
            std::memcpy(expected.scanLine(row) + 4 * x, &want, 4);
            const uchar* px = png.constScanLine(row) + 4 * x;
            const glm::u8vec4 got(px[0], px[1], px[2], px[3]);
            compared++;
            // Counted apart, so that a picture compared almost only on background cannot pass.
            onSphere += (want != Background) ? 1 : 0;
            if (got != want) {
                // Every mismatch is counted, but only the first ten are reported one by one.
                if (mismatches++ < 10) {
                    ADD_FAILURE() << "pixel (" << x << ", " << row << "): got " << int(got.r) << "," << int(got.g) << ","
                                  << int(got.b) << " expected " << int(want.r) << "," << int(want.g) << "," << int(want.b);
                }
            }
        }
    }
    EXPECT_EQ(0, mismatches);
    // At least three quarters, 14400 of 19200 pixels, must be exceeded, so the skipped borders
    // cannot hollow out the test.
    EXPECT_GT(compared, Width * Height * 3 / 4);
    EXPECT_GT(onSphere, 2000);
    // The pictures for inspection go to the general temp folder, since dir deletes its contents
    // when the test ends.
    if (HasFailure()) {
        expected.save(QDir::temp().filePath("sphere-expected.png"), "PNG");
        rendered.save(QDir::temp().filePath("sphere-rendered.png"), "PNG");
    }
    scene->RemoveChild(sphere);
}
