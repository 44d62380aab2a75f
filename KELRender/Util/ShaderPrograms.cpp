/*
 * Joins GLSL pieces into the vertex and fragment sources of each program, then declares the
 * uniform blocks and textures under the names those pieces use. The stitch programs work out lens
 * coordinates and seam weight per vertex, either on the GPU from VSParam or beforehand on the CPU
 * for the pass-through stages, and the fragment stages turn them into colour. lensCoord and
 * seamWeight count in degrees, the single-lens limit and the sticker size in radians. A changed
 * array length needs a changed UniformBlockInfo.
 */
#include "Util/ShaderPrograms.h"

#include <string>

#include "Util/GlslSource.h"

namespace kelrender {
namespace {

using Oryol::ShaderLang;
using Oryol::ShaderStage;
using Oryol::TextureType;
using Oryol::VertexAttr;
using Oryol::VertexFormat;
using Oryol::VertexLayout;

// Every stitch program has pi at hand.
const char* const kPi = "const float PI = 3.1415927;\n";

// Lens projection and seam weight, shared by the stitch vertex stages; angles in degrees.
const char* const kLensFunctions =
    "float mapAngle(float a, vec4 c, float c4) {\n"
    "    return c.x + c.y * a + c.z * a * a + c.w * a * a * a + c4 * a * a * a * a;\n"
    "}\n"
    "vec2 lensCoord(vec3 p, float h, vec4 c, float c4, vec2 size, vec3 circle) {\n"
    "    float phi = min(degrees(atan(length(p.xy), p.z)), h);\n"
    "    float theta = atan(p.y, p.x);\n"
    "    float rho = mapAngle(phi, c, c4) / mapAngle(h, c, c4) * circle.z;\n"
    "    return vec2((rho * cos(theta) + circle.x) / size.x, (rho * sin(theta) + circle.y) / size.y);\n"
    "}\n";

const char* const kSeamWeight =
    "float seamWeight(vec3 d, float blend) {\n"
    "    float psi = degrees(atan(length(d.xy), -d.z));\n"
    "    return clamp(((90.0 - psi) + blend / 2.0) / blend, 0.0, 1.0);\n"
    "}\n";

// The direction of an output texel of the equirectangular picture, turned back by the stabiliser.
const char* const kOutputDirection =
    "vec4 outputDirection(float phi, float lambda, mat4 S, mat4 O) {\n"
    "    vec4 d = vec4(sin(phi) * cos(lambda), cos(phi), -sin(phi) * sin(lambda), 1.0);\n"
    "    return inverse(S) * O * d;\n"
    "}\n";

const char* const kNormalVertex =
    "uniform vec4 VSParam[8];\n"
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "    mat4 mvp = mat4(VSParam[0], VSParam[1], VSParam[2], VSParam[3]);\n"
    "    mat4 texMatrix = mat4(VSParam[4], VSParam[5], VSParam[6], VSParam[7]);\n"
    "    gl_Position = mvp * position;\n"
    "    uv = (texMatrix * vec4(texcoord0, 0.0, 1.0)).xy;\n"
    "}\n";

const char* const kTexturedFragment =
    "uniform sampler2D tex;\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = texture(tex, uv);\n"
    "}\n";

// Registers: 0-3 lens matrix L, 4 and 5.x the five polynomial coefficients, 5.y the full field of
// view in degrees, 5.w and 6.x the picture size, 6.yzw circle centre and radius, 7.xy scale and
// offset of the longitude, 8-11 S, 12-15 O, 16-19 the MVP. texcoord0.y = 1 gives phi = 0, the +Y
// pole. v_pos carries the turned direction on for the angle test per fragment.
const char* const kSingleStitchVertex =
    "uniform vec4 VSParam[20];\n"
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec4 v_pos;\n"
    "out vec2 v_texcoord;\n"
    "void main() {\n"
    "    mat4 L = mat4(VSParam[0], VSParam[1], VSParam[2], VSParam[3]);\n"
    "    mat4 S = mat4(VSParam[8], VSParam[9], VSParam[10], VSParam[11]);\n"
    "    mat4 O = mat4(VSParam[12], VSParam[13], VSParam[14], VSParam[15]);\n"
    "    mat4 mvp = mat4(VSParam[16], VSParam[17], VSParam[18], VSParam[19]);\n"
    "    gl_Position = mvp * position;\n"
    "    float phi = (1.0 - texcoord0.y) * PI;\n"
    "    float lambda = texcoord0.x * VSParam[7].x + VSParam[7].y;\n"
    "    vec4 d = outputDirection(phi, lambda, S, O);\n"
    "    v_pos = d;\n"
    "    v_texcoord = lensCoord((L * d).xyz, VSParam[5].y / 2.0, VSParam[4], VSParam[5].x,\n"
    "                           vec2(VSParam[5].w, VSParam[6].x), VSParam[6].yzw);\n"
    "}\n";

// For vertices computed on the CPU: position must already be in clip space, instance0 is the
// direction and texcoord0 the finished lens coordinate. It reads no uniform, so its set-up
// declares no VSParam block.
const char* const kSinglePassThroughVertex =
    "in vec4 position;\n"
    "in vec4 instance0;\n"
    "in vec2 texcoord0;\n"
    "out vec4 v_pos;\n"
    "out vec2 v_texcoord;\n"
    "void main() {\n"
    "    gl_Position = position;\n"
    "    v_pos = instance0;\n"
    "    v_texcoord = texcoord0;\n"
    "}\n";

// a is the angle from -Z in radians, so the limit in FSParam[0].x must be in radians too.
// lensCoord clamps its angle to half the field of view, which makes directions beyond it look up
// the rim; this test paints those past the limit opaque black.
const char* const kSingleLensFragment =
    "uniform vec4 FSParam[1];\n"
    "uniform sampler2D samplerImage;\n"
    "in vec4 v_pos;\n"
    "in vec2 v_texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float a = atan(sqrt(v_pos.x * v_pos.x + v_pos.y * v_pos.y), -v_pos.z);\n"
    "    if (a > FSParam[0].x) {\n"
    "        fragColor = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "    } else {\n"
    "        fragColor = texture(samplerImage, v_texcoord);\n"
    "    }\n"
    "}\n";

// Registers: 0-3 L0, 4-7 L1, 8 and 9.x the polynomial and 9.y the field of view both lenses share,
// 9.z the blend width in degrees, 9.w and 10.x the picture size, 10.yzw the circle of lens 0,
// 11.xyz that of lens 1, then S, O and the MVP. With S and O identity, texcoord0 (0.5, 0.5) gives
// lambda = pi / 2 and d = (0, 0, -1), weight 1; x = 0 gives +Z, weight 0.
const char* const kDoubleStitchVertex =
    "uniform vec4 VSParam[24];\n"
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec4 v_pos;\n"
    "out float v_alpha;\n"
    "out vec2 v_texcoord1;\n"
    "out vec2 v_texcoord2;\n"
    "void main() {\n"
    "    mat4 L0 = mat4(VSParam[0], VSParam[1], VSParam[2], VSParam[3]);\n"
    "    mat4 L1 = mat4(VSParam[4], VSParam[5], VSParam[6], VSParam[7]);\n"
    "    mat4 S = mat4(VSParam[12], VSParam[13], VSParam[14], VSParam[15]);\n"
    "    mat4 O = mat4(VSParam[16], VSParam[17], VSParam[18], VSParam[19]);\n"
    "    mat4 mvp = mat4(VSParam[20], VSParam[21], VSParam[22], VSParam[23]);\n"
    "    gl_Position = mvp * position;\n"
    "    float phi = (1.0 - texcoord0.y) * PI;\n"
    "    float lambda = 1.5 * PI - 2.0 * PI * texcoord0.x;\n"
    "    vec4 d = outputDirection(phi, lambda, S, O);\n"
    "    v_pos = d;\n"
    "    v_alpha = seamWeight(d.xyz, VSParam[9].z);\n"
    "    float h = VSParam[9].y / 2.0;\n"
    "    vec2 size = vec2(VSParam[9].w, VSParam[10].x);\n"
    "    v_texcoord1 = lensCoord((L0 * d).xyz, h, VSParam[8], VSParam[9].x, size, VSParam[10].yzw);\n"
    "    v_texcoord2 = lensCoord((L1 * d).xyz, h, VSParam[8], VSParam[9].x, size, VSParam[11].xyz);\n"
    "}\n";

// instance0 is the direction, instance1 the seam weight, and the two texcoords belong to lens 0
// and lens 1. The outputs must keep the names and types of kDoubleStitchVertex, as the same
// fragment source follows either stage.
const char* const kDoublePassThroughVertex =
    "in vec4 position;\n"
    "in vec4 instance0;\n"
    "in float instance1;\n"
    "in vec2 texcoord0;\n"
    "in vec2 texcoord1;\n"
    "out vec4 v_pos;\n"
    "out float v_alpha;\n"
    "out vec2 v_texcoord1;\n"
    "out vec2 v_texcoord2;\n"
    "void main() {\n"
    "    gl_Position = position;\n"
    "    v_pos = instance0;\n"
    "    v_alpha = instance1;\n"
    "    v_texcoord1 = texcoord0;\n"
    "    v_texcoord2 = texcoord1;\n"
    "}\n";

// The seam blend of the one- and the two-image source: inputs and helpers, then the lens lookups
// and the taper rule that differ between the two, then the blend itself.
const char* const kSeamBlendInputs =
    "uniform vec4 FSParam[1];\n"
    "in vec4 v_pos;\n"
    "in float v_alpha;\n"
    "in vec2 v_texcoord1;\n"
    "in vec2 v_texcoord2;\n"
    "out vec4 fragColor;\n"
    "vec2 lens0Coord() {\n"
    "    vec2 c = v_texcoord1;\n"
    "    if (FSParam[0].x > 0.0) c.x = 0.5 - c.x;\n"
    "    return c;\n"
    "}\n"
    "float sCurve(float w) {\n"
    "    return w <= 0.5 ? 0.5 * pow(2.0 * w, 5.2) : 1.0 - 0.5 * pow(2.0 * (1.0 - w), 5.2);\n"
    "}\n";

// One picture holds both lenses, so the coordinates are used as they come, save that lens0Coord
// may flip lens 0 within the left half (0.1 becomes 0.4).
const char* const kSeamBlendOneImage =
    "uniform sampler2D samplerImage;\n"
    "vec4 lens0Color() { return texture(samplerImage, lens0Coord()); }\n"
    "vec4 lens1Color() { return texture(samplerImage, v_texcoord2); }\n"
    "bool taperOn() { return FSParam[0].y > 0.0; }\n";

// The coordinates still address two lenses side by side, so each half is stretched over its own
// picture: lens 0 at x = 0.4 reads 0.8, lens 1 at 0.75 reads 0.5. Doubling must follow the
// mirroring, whose 0.5 - x holds only before it. FSParam[0].y has no effect here.
const char* const kSeamBlendTwoImages =
    "uniform sampler2D samplerImageLeft;\n"
    "uniform sampler2D samplerImageRight;\n"
    "vec4 lens0Color() { vec2 c = lens0Coord(); return texture(samplerImageLeft, vec2(c.x * 2.0, c.y)); }\n"
    "vec4 lens1Color() {\n"
    "    return texture(samplerImageRight, vec2((v_texcoord2.x - 0.5) * 2.0, v_texcoord2.y));\n"
    "}\n"
    "bool taperOn() { return true; }\n";

// v_alpha only picks the case; inside the band the weight is worked out again per fragment from
// the direction. Tapering narrows the band towards -Y: blend 10 becomes 9.375 at y = -0.5 and
// stops at 5 at y = -1, while a blend of 5 or less is kept. As the band never grows past blend, it
// agrees with the 0 and 1 of the vertex stage if both stages get the same blend. The y < 0 test
// also keeps the base of pow from being negative.
const char* const kSeamBlendMain =
    "float blendWeight() {\n"
    "    float blend = FSParam[0].z;\n"
    "    float beta = blend;\n"
    "    if (taperOn() && v_pos.y < 0.0) beta = min(max((1.0 - pow(-v_pos.y, 4.0)) * blend, 5.0), blend);\n"
    "    return sCurve(seamWeight(v_pos.xyz, beta));\n"
    "}\n"
    "void main() {\n"
    "    if (v_alpha == 1.0) {\n"
    "        fragColor = lens0Color();\n"
    "    } else if (v_alpha == 0.0) {\n"
    "        fragColor = lens1Color();\n"
    "    } else {\n"
    "        vec4 c = mix(lens1Color(), lens0Color(), blendWeight());\n"
    "        fragColor = vec4(c.rgb, 1.0);\n"
    "    }\n"
    "}\n";

// Stands in for kSeamBlendMain behind the same inputs and lookups, so mirroring and stretching
// match the stitch.
const char* const kLens0Main = "void main() { fragColor = lens0Color(); }\n";
const char* const kLens1Main = "void main() { fragColor = lens1Color(); }\n";

// Negating position.y brings a row built at y = -1 with texcoord0.y = 0, as BuildPlane does, to
// the top, where phi = 0 means +Y. z has the opposite sign to outputDirection, so longitude runs
// the other way. The orientation arrives already inverted.
const char* const kStickerFlattenVertex =
    "uniform vec4 VSParam[8];\n"
    "in vec3 position;\n"
    "in vec2 texcoord0;\n"
    "out vec4 v_position;\n"
    "void main() {\n"
    "    mat4 mvp = mat4(VSParam[0], VSParam[1], VSParam[2], VSParam[3]);\n"
    "    mat4 inverseOrientation = mat4(VSParam[4], VSParam[5], VSParam[6], VSParam[7]);\n"
    "    gl_Position = mvp * vec4(position.x, -position.y, position.z, 1.0);\n"
    "    float phi = texcoord0.y * PI;\n"
    "    float lambda = 2.0 * PI * texcoord0.x + 0.5 * PI;\n"
    "    v_position = inverseOrientation * vec4(sin(phi) * cos(lambda), cos(phi), sin(phi) * sin(lambda), 1.0);\n"
    "}\n";

// Splits the direction into an angle u in the x-y plane and v in the z-y plane; straight down both
// are pi and uv is (0.5, 0.5). FSParam[0].xy is the sticker's size in radians: with width 1, u =
// pi - 0.25 gives uv.x = 0.75. atan jumps from pi to -pi right at that centre, so negative angles
// get a full turn added; otherwise part of the sticker would be cut off.
const char* const kStickerFlattenFragment =
    "uniform vec4 FSParam[1];\n"
    "uniform sampler2D tex;\n"
    "in vec4 v_position;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float u = atan(v_position.x, v_position.y);\n"
    "    float v = atan(v_position.z, v_position.y);\n"
    "    if (u < 0.0) u += 2.0 * PI;\n"
    "    if (v < 0.0) v += 2.0 * PI;\n"
    "    vec2 uv = vec2(0.5 + (PI - u) / FSParam[0].x, 0.5 + (PI - v) / FSParam[0].y);\n"
    "    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) {\n"
    "        fragColor = vec4(1.0, 1.0, 1.0, 0.0);\n"
    "    } else {\n"
    "        fragColor = texture(tex, uv);\n"
    "    }\n"
    "}\n";

// The format follows the vertex source: Float4 for a vec4 position, Float3 for the vec3 of the
// sticker stage.
VertexLayout PositionTexcoordLayout(VertexFormat::Code positionFormat) {
    VertexLayout layout;
    layout.Add(VertexAttr::Position, positionFormat).Add(VertexAttr::TexCoord0, VertexFormat::Float2);
    return layout;
}

// The order is fixed, as GLSL needs a function declared before its use: the lookups call
// lens0Coord from the inputs, and the blend calls the lookups, taperOn and seamWeight.
std::string SeamBlendFragment(bool twoImages, const char* main = kSeamBlendMain) {
    return GlslSource({kPi, kSeamWeight, kSeamBlendInputs, twoImages ? kSeamBlendTwoImages : kSeamBlendOneImage, main});
}

Oryol::ShaderSetup Program(const char* name, const VertexLayout& layout, const std::string& vs, const std::string& fs) {
    Oryol::ShaderSetup setup{Oryol::Locator(name)};
    setup.SetInputLayout(layout);
    setup.SetProgramFromSources(ShaderLang::GLSL330, vs.c_str(), fs.c_str());
    return setup;
}

// name must be the array's name in the source and info.byteSize 16 times its length, 320 for
// VSParam[20]. Both stages can use slot 0 because no program here has two blocks in one stage.
void AddBlock(Oryol::ShaderSetup& setup, const char* name, const char* type, const UniformBlockInfo& info,
              ShaderStage::Code stage) {
    setup.AddUniformBlock(name, type, info.hash, uint32_t(info.byteSize), stage, 0);
}

// The names must match the samplers in the fragment pieces. With two images, lens 0 is read from
// slot 0 and lens 1 from slot 1.
void AddLensTextures(Oryol::ShaderSetup& setup, bool twoImages) {
    if (twoImages) {
        setup.AddTexture("samplerImageLeft", TextureType::Texture2D, ShaderStage::FS, 0);
        setup.AddTexture("samplerImageRight", TextureType::Texture2D, ShaderStage::FS, 1);
    } else {
        setup.AddTexture("samplerImage", TextureType::Texture2D, ShaderStage::FS, 0);
    }
}

// kSeamWeight goes into both stages: one finds v_alpha per vertex with it, the other the weight
// inside the band. A one-lens main leaves blocks and textures unchanged, so they are filled as for
// the stitch.
Oryol::ShaderSetup DoubleStitch(const char* name, bool twoImages, const char* main = kSeamBlendMain) {
    Oryol::ShaderSetup setup =
        Program(name, PositionTexcoordLayout(VertexFormat::Float4),
                GlslSource({kPi, kLensFunctions, kSeamWeight, kOutputDirection, kDoubleStitchVertex}),
                SeamBlendFragment(twoImages, main));
    AddBlock(setup, "VSParam", "_69", kDoubleStitchVSParam, ShaderStage::VS);
    AddBlock(setup, "FSParam", "_60", kSeamBlendFSParam, ShaderStage::FS);
    AddLensTextures(setup, twoImages);
    return setup;
}

// Pairs the fragment source of DoubleStitch with attributes computed on the CPU, hence no VSParam
// block. The blend width in FSParam should be the one instance1 was computed with.
Oryol::ShaderSetup DynamicVertexDoubleStitch(const char* name, bool twoImages, const char* main = kSeamBlendMain) {
    VertexLayout layout;
    layout.Add(VertexAttr::Position, VertexFormat::Float4)
        .Add(VertexAttr::Instance0, VertexFormat::Float4)
        .Add(VertexAttr::Instance1, VertexFormat::Float)
        .Add(VertexAttr::TexCoord0, VertexFormat::Float2)
        .Add(VertexAttr::TexCoord1, VertexFormat::Float2);
    Oryol::ShaderSetup setup =
        Program(name, layout, GlslSource({kPi, kDoublePassThroughVertex}), SeamBlendFragment(twoImages, main));
    AddBlock(setup, "FSParam", "_60", kSeamBlendFSParam, ShaderStage::FS);
    AddLensTextures(setup, twoImages);
    return setup;
}

}  // namespace

Oryol::ShaderSetup NormalProgram() {
    Oryol::ShaderSetup setup = Program("NormalProgram", PositionTexcoordLayout(VertexFormat::Float4),
                                       GlslSource({kPi, kNormalVertex}), GlslSource({kPi, kTexturedFragment}));
    AddBlock(setup, "VSParam", "_19", kNormalVSParam, ShaderStage::VS);
    setup.AddTexture("tex", TextureType::Texture2D, ShaderStage::FS, 0);
    return setup;
}

Oryol::ShaderSetup SingleFisheyeStitchProgram() {
    Oryol::ShaderSetup setup = Program("SingleFisheyeStitchProgram", PositionTexcoordLayout(VertexFormat::Float4),
                                       GlslSource({kPi, kLensFunctions, kOutputDirection, kSingleStitchVertex}),
                                       GlslSource({kPi, kSingleLensFragment}));
    AddBlock(setup, "VSParam", "_28", kSingleStitchVSParam, ShaderStage::VS);
    AddBlock(setup, "FSParam", "_37", kSingleLensFSParam, ShaderStage::FS);
    AddLensTextures(setup, false);
    return setup;
}

Oryol::ShaderSetup DynamicVertexSingleFisheyeStitchProgram() {
    VertexLayout layout;
    layout.Add(VertexAttr::Position, VertexFormat::Float4)
        .Add(VertexAttr::Instance0, VertexFormat::Float4)
        .Add(VertexAttr::TexCoord0, VertexFormat::Float2);
    Oryol::ShaderSetup setup =
        Program("DynamicVertexSingleFisheyeStitchProgram", layout, GlslSource({kPi, kSinglePassThroughVertex}),
                GlslSource({kPi, kSingleLensFragment}));
    AddBlock(setup, "FSParam", "_37", kSingleLensFSParam, ShaderStage::FS);
    AddLensTextures(setup, false);
    return setup;
}

Oryol::ShaderSetup DoubleFisheyeStitchProgram() { return DoubleStitch("DoubleFisheyeStitchProgram", false); }

Oryol::ShaderSetup DoubleFisheye2TexturesStitchProgram() {
    return DoubleStitch("DoubleFisheye2TexturesStitchProgram", true);
}

// The names are indexed by lens, vertex source and image count: lens 1 with CPU vertices and one
// image is kNames[1][1][0]. The eight names must differ because set-ups are shared by name. Any
// lens other than 0 counts as lens 1.
Oryol::ShaderSetup DoubleFisheyeLensProgram(int lens, bool twoImages, bool dynamicVertices) {
    static const char* const kNames[2][2][2] = {
        {{"DoubleFisheyeLens0Program", "DoubleFisheye2TexturesLens0Program"},
         {"DynamicVertexDoubleFisheyeLens0Program", "DynamicVertexDoubleFisheye2TexturesLens0Program"}},
        {{"DoubleFisheyeLens1Program", "DoubleFisheye2TexturesLens1Program"},
         {"DynamicVertexDoubleFisheyeLens1Program", "DynamicVertexDoubleFisheye2TexturesLens1Program"}}};
    const char* name = kNames[lens == 0 ? 0 : 1][dynamicVertices ? 1 : 0][twoImages ? 1 : 0];
    const char* main = lens == 0 ? kLens0Main : kLens1Main;
    return dynamicVertices ? DynamicVertexDoubleStitch(name, twoImages, main) : DoubleStitch(name, twoImages, main);
}

Oryol::ShaderSetup DynamicVertexDoubleFisheyeStitchProgram() {
    return DynamicVertexDoubleStitch("DynamicVertexDoubleFisheyeStitchProgram", false);
}

Oryol::ShaderSetup DynamicVertexDoubleFisheye2TexturesStitchProgram() {
    return DynamicVertexDoubleStitch("DynamicVertexDoubleFisheye2TexturesStitchProgram", true);
}

Oryol::ShaderSetup StickerFlattenProgram() {
    Oryol::ShaderSetup setup =
        Program("StickerFlattenProgram", PositionTexcoordLayout(VertexFormat::Float3),
                GlslSource({kPi, kStickerFlattenVertex}), GlslSource({kPi, kStickerFlattenFragment}));
    AddBlock(setup, "VSParam", "_35", kStickerFlattenVSParam, ShaderStage::VS);
    AddBlock(setup, "FSParam", "_55", kStickerFlattenFSParam, ShaderStage::FS);
    setup.AddTexture("tex", TextureType::Texture2D, ShaderStage::FS, 0);
    return setup;
}

}  // namespace kelrender
