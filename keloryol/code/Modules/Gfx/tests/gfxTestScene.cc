//------------------------------------------------------------------------------
//  gfxTestScene.cc
//------------------------------------------------------------------------------
#include "gfxTestScene.h"
#include <cstdlib>

using namespace Oryol;

namespace gfxTest {

namespace {
// Builds, draws and removes a full-screen quad with one known colour per quadrant, so that tests
// can compare a few pixels. Create makes the resources under their own label and stores their ids,
// Draw applies them, and Destroy removes them through the label, so Create has to come first. The
// texels, the default scale and the table in Expected describe the same picture and must change
// together.
const char* vsSource =
    "#version 330\n"
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "    gl_Position = position;\n"
    "    uv = texcoord0;\n"
    "}\n";
// Element 0 of fsParams is the scale and element 1 the offset, in the order of the fields in
// Params.
const char* fsSource =
    "#version 330\n"
    "uniform vec4 fsParams[2];\n"
    "uniform sampler2D tex;\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = texture(tex, uv) * fsParams[0] + fsParams[1];\n"
    "}\n";
const uint8_t texels[2 * 2 * 4] = {
    255, 0, 0,   255, 0,   255, 0,   255, // bottom row: red, green
    0,   0, 255, 255, 255, 255, 255, 255, // top row: blue, white
};
} // anonymous namespace

//------------------------------------------------------------------------------
ShaderSetup
TestScene::ShaderSetup() {
    Oryol::ShaderSetup setup("testscene.shader");
    setup.SetProgramFromSources(ShaderLang::GLSL330, vsSource, fsSource);
    setup.SetInputLayout(
        VertexLayout({{VertexAttr::Position, VertexFormat::Float3}, {VertexAttr::TexCoord0, VertexFormat::Float2}}));
    // The 0x1234 and the size of Params are repeated in Draw, so both places must change together.
    setup.AddUniformBlock("fsParams", "fsParams", 0x1234, sizeof(Params), ShaderStage::FS, 0);
    setup.AddTexture("tex", TextureType::Texture2D, ShaderStage::FS, 0);
    return setup;
}

//------------------------------------------------------------------------------
bool
TestScene::Create(Gfx* gfx, int sampleCount) {
    this->label = gfx->PushResourceLabel();
    // Inside the class this name means the static member function and not the Oryol type.
    this->shader = gfx->CreateShader(ShaderSetup());
    MeshSetup quadSetup = MeshSetup::FullScreenQuad();
    this->quad = gfx->CreateMesh(quadSetup);
    // Uses the quad's own layout, so the pipeline matches the mesh it draws.
    PipelineSetup pipSetup = PipelineSetup::FromLayoutAndShader(quadSetup.Layout, this->shader);
    pipSetup.RasterizerState.SampleCount = sampleCount;
    this->pipeline = gfx->CreatePipeline(pipSetup);
    TextureSetup texSetup = TextureSetup::FromPixelData2D(2, 2, 1, PixelFormat::RGBA8);
    // Nearest filtering keeps each quadrant in one flat colour, where linear would blend across
    // the borders.
    texSetup.Sampler.MinFilter = TextureFilterMode::Nearest;
    texSetup.Sampler.MagFilter = TextureFilterMode::Nearest;
    texSetup.Sampler.WrapU = TextureWrapMode::ClampToEdge;
    texSetup.Sampler.WrapV = TextureWrapMode::ClampToEdge;
    texSetup.ImageData.NumFaces = 1;
    texSetup.ImageData.NumMipMaps = 1;
    texSetup.ImageData.Offsets[0][0] = 0;
    texSetup.ImageData.Sizes[0][0] = sizeof(texels);
    this->texture = gfx->CreateTexture(texSetup, texels, sizeof(texels));
    gfx->PopResourceLabel();
    // The label is already popped here, so the label stack is restored on failure too. After
    // false, the resources that were made still belong to the label and can be removed with
    // Destroy.
    for (const Id& id : {this->shader, this->quad, this->pipeline, this->texture}) {
        if (ResourceState::Valid != gfx->QueryResourceInfo(id).State) {
            return false;
        }
    }
    return true;
}

//------------------------------------------------------------------------------
void
TestScene::Draw(Gfx* gfx) const {
    DrawState ds;
    ds.Pipeline = this->pipeline;
    ds.Mesh[0] = this->quad;
    ds.FSTexture[0] = this->texture;
    gfx->ApplyDrawState(ds);
    gfx->ApplyUniformBlock(ShaderStage::FS, 0, 0x1234, &this->params, sizeof(Params));
    gfx->Draw(0);
}

//------------------------------------------------------------------------------
void
TestScene::Destroy(Gfx* gfx) {
    gfx->DestroyResources(this->label);
}

//------------------------------------------------------------------------------
Rgba
TestScene::Expected(int quadrant) {
    // Texel times default scale: full green gives 255 * 0.5 = 127.5, stored as 128, and white
    // becomes 255, 128, 255.
    static const Rgba colours[4] = {
        {255, 0, 0, 255},
        {0, 128, 0, 255},
        {0, 0, 255, 255},
        {255, 128, 255, 255},
    };
    return colours[quadrant];
}

//------------------------------------------------------------------------------
Rgba
PixelAt(const uint8_t* rgba, int width, int x, int y) {
    // Four bytes per pixel and no padding between rows: with width 64, pixel (1, 2) starts at 4 *
    // (2 * 64 + 1) = 516. The casts make the product use size_t instead of int.
    const uint8_t* p = rgba + 4 * (size_t(y) * size_t(width) + size_t(x));
    return Rgba{p[0], p[1], p[2], p[3]};
}

bool
Near(const Rgba& a, const Rgba& b, int tolerance) {
    return (std::abs(a.r - b.r) <= tolerance) && (std::abs(a.g - b.g) <= tolerance) && (std::abs(a.b - b.b) <= tolerance) &&
           (std::abs(a.a - b.a) <= tolerance);
}

} // namespace gfxTest
