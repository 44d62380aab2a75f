/*
 * Builds the shader setups for three YUV layouts from a small table of GLSL pieces. Each program
 * joins the common quad vertex stage to one fragment stage, and Program declares the vertex
 * layout, the two matrix blocks and the samplers for it. The names declared there must match those
 * in the GLSL text.
 */
#include "ColorConvert/ColorConvertPrograms.h"

#include <string>

#include "ColorConvert/ColorConvertConstants.h"
#include "Util/GlslSource.h"

namespace kelrender {

namespace {

using Oryol::ShaderStage;
using Oryol::TextureType;
using Oryol::VertexAttr;
using Oryol::VertexFormat;

// The values index kSources, so both lists must keep the same order.
enum Source { kQuadVertex, kChromaCoord, kNv12Fragment, kYuv420pFragment, kRectNv12Fragment };

// The two 2D fragment pieces use uv without declaring it, because kChromaCoord, placed before
// them, does so. Its rounding matters for odd sizes: with 7 luma and 3 chroma columns, luma texel
// 4 has uv 4.5/7 and maps to chroma texel 2, whereas uv * 3 is about 1.93 and would land in texel
// 1. The constant 0.50196 is 128/255, which centres chroma on zero. Each mat4 takes its four
// vectors as columns, matching glm's storage.
const char* const kSources[] = {
    // kQuadVertex
    "uniform vec4 VSParam[4];\n"
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "    gl_Position = mat4(VSParam[0], VSParam[1], VSParam[2], VSParam[3]) * position;\n"
    "    uv = texcoord0;\n"
    "}\n",
    // kChromaCoord: the chroma sample of a luma texel is the one at half its position, as in the
    // rectangle program. Stretching the chroma plane over the picture instead would shift it for
    // odd sizes, whose chroma planes are half the size rounded down.
    "in vec2 uv;\n"
    "vec2 chromaCoord(sampler2D luma, sampler2D chroma) {\n"
    "    vec2 texel = floor(uv * vec2(textureSize(luma, 0)));\n"
    "    return (floor(texel * 0.5) + 0.5) / vec2(textureSize(chroma, 0));\n"
    "}\n",
    // kNv12Fragment
    "uniform vec4 FSParam[4];\n"
    "uniform sampler2D yTexture;\n"
    "uniform sampler2D uvTexture;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec2 c = texture(uvTexture, chromaCoord(yTexture, uvTexture)).rg - vec2(0.50196);\n"
    "    vec4 yuv = vec4(texture(yTexture, uv).r, c, 1.0);\n"
    "    fragColor = mat4(FSParam[0], FSParam[1], FSParam[2], FSParam[3]) * yuv;\n"
    "}\n",
    // kYuv420pFragment
    "uniform vec4 FSParam[4];\n"
    "uniform sampler2D yTexture;\n"
    "uniform sampler2D uTexture;\n"
    "uniform sampler2D vTexture;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec2 c = chromaCoord(yTexture, uTexture);\n"
    "    vec4 yuv = vec4(texture(yTexture, uv).r, texture(uTexture, c).r - 0.50196,\n"
    "                    texture(vTexture, c).r - 0.50196, 1.0);\n"
    "    vec4 rgb = mat4(FSParam[0], FSParam[1], FSParam[2], FSParam[3]) * yuv;\n"
    "    fragColor = vec4(clamp(rgb.rgb, 0.0, 1.0), 1.0);\n"
    "}\n",
    // kRectNv12Fragment
    "uniform vec4 FSParam[4];\n"
    "uniform sampler2DRect yTexture;\n"
    "uniform sampler2DRect uvTexture;\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec2 c = texture(uvTexture, uv * 0.5).rg - vec2(0.50196);\n"
    "    vec4 yuv = vec4(texture(yTexture, uv).r, c, 1.0);\n"
    "    vec4 rgb = mat4(FSParam[0], FSParam[1], FSParam[2], FSParam[3]) * yuv;\n"
    "    fragColor = vec4(clamp(rgb.rgb, 0.0, 1.0), 1.0);\n"
    "}\n",
};

// Every converter owns its program: converters are destroyed one by one with their labels.
Oryol::ShaderSetup Program(const Oryol::Locator& locator, Source fragment, TextureType::Code type,
                           std::initializer_list<const char*> samplers) {
    Oryol::ShaderSetup setup{locator};
    Oryol::VertexLayout layout;
    layout.Add(VertexAttr::Position, VertexFormat::Float4).Add(VertexAttr::TexCoord0, VertexFormat::Float2);
    setup.SetInputLayout(layout);
    const std::string vs = GlslSource({kSources[kQuadVertex]});
    // The chroma helper takes sampler2D arguments and reads uv as 0 to 1, so it is added for 2D
    // textures only; the rectangle fragment declares uv itself and halves texel coordinates
    // directly.
    const std::string fs =
        GlslSource({type == TextureType::Texture2D ? kSources[kChromaCoord] : "", kSources[fragment]});
    setup.SetProgramFromSources(Oryol::ShaderLang::GLSL330, vs.c_str(), fs.c_str());
    setup.AddUniformBlock("VSParam", "VSParam", kMatrixBlockLayout, 64, ShaderStage::VS, 0);
    setup.AddUniformBlock("FSParam", "FSParam", kMatrixBlockLayout, 64, ShaderStage::FS, 0);
    int slot = 0;
    // Slots follow the order of the list, so yTexture is 0 and the chroma textures start at 1.
    // Callers must bind textures in that order.
    for (const char* sampler : samplers) setup.AddTexture(sampler, type, ShaderStage::FS, slot++);
    return setup;
}

}  // namespace

Oryol::ShaderSetup NV12ToRGBProgram() {
    return Program(Oryol::Locator::NonShared("NV12ToRGBProgram"), kNv12Fragment, TextureType::Texture2D,
                   {"yTexture", "uvTexture"});
}

// The chroma position is computed from uTexture's size and used for vTexture too, so both planes
// need the same dimensions.
Oryol::ShaderSetup YUV420PToRGBProgram() {
    return Program(Oryol::Locator::NonShared("YUV420PToRGBProgram"), kYuv420pFragment, TextureType::Texture2D,
                   {"yTexture", "uTexture", "vTexture"});
}

// Here uv counts luma texels, so the mesh must carry the picture's width and height as its far
// texture coordinates instead of 1.
Oryol::ShaderSetup TextureRectNV12ToRGBProgram() {
    return Program(Oryol::Locator::NonShared(), kRectNv12Fragment, TextureType::TextureRectangle,
                   {"yTexture", "uvTexture"});
}

}  // namespace kelrender
