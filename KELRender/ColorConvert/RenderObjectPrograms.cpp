#include "ColorConvert/RenderObjectPrograms.h"

#include <string>

#include "Util/GlslSource.h"

namespace kelrender {
namespace {

using Oryol::ShaderStage;
using Oryol::TextureType;
using Oryol::VertexAttr;
using Oryol::VertexFormat;

enum Source {
    kMeshTransform,
    kMeshTransformWithTexMatrix,
    kCopyTransform,
    kOneLensVertex,
    kTwoLensVertex,
    kSeamBlock,
    kSeamYuvBlock,
    kSeamWeight,
    kRgbLens,
    kNv12Lens,
    kYuv420pLens,
    kYuvLens,
    kFragmentD1,
    kFragmentD2
};

const char* const kSources[] = {
    // kMeshTransform: one transform for the whole mesh.
    "uniform vec4 VSParam[4];\n"
    "mat4 transform() { return mat4(VSParam[0], VSParam[1], VSParam[2], VSParam[3]); }\n"
    "vec2 lensCoord(vec2 t) { return t; }\n",
    // kMeshTransformWithTexMatrix: and a texture-coordinate matrix.
    "uniform vec4 VSParam[8];\n"
    "mat4 transform() { return mat4(VSParam[0], VSParam[1], VSParam[2], VSParam[3]); }\n"
    "vec2 lensCoord(vec2 t) {\n"
    "    return (mat4(VSParam[4], VSParam[5], VSParam[6], VSParam[7]) * vec4(t, 0.0, 1.0)).xy;\n"
    "}\n",
    // kCopyTransform: the view-projection times the model matrix of the drawn copy.
    "uniform vec4 VSParam[4];\n"
    "in vec4 instance0;\n"
    "in vec4 instance1;\n"
    "in vec4 instance2;\n"
    "in vec4 instance3;\n"
    "mat4 transform() {\n"
    "    return mat4(VSParam[0], VSParam[1], VSParam[2], VSParam[3]) * mat4(instance0, instance1, instance2, instance3);\n"
    "}\n"
    "vec2 lensCoord(vec2 t) { return t; }\n",
    // kOneLensVertex
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec4 v_pos;\n"
    "out vec2 v_texcoord;\n"
    "void main() {\n"
    "    gl_Position = transform() * position;\n"
    "    v_pos = position;\n"
    "    v_texcoord = lensCoord(texcoord0);\n"
    "}\n",
    // kTwoLensVertex
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "in vec2 texcoord1;\n"
    "out vec4 v_pos;\n"
    "out vec2 v_texcoord1;\n"
    "out vec2 v_texcoord2;\n"
    "void main() {\n"
    "    gl_Position = transform() * position;\n"
    "    v_pos = position;\n"
    "    v_texcoord1 = texcoord0;\n"
    "    v_texcoord2 = texcoord1;\n"
    "}\n",
    // kSeamBlock
    "uniform vec4 FSParam[1];\n",
    // kSeamYuvBlock: the seam entry, then the colour matrix of the planes. Gathers of a chosen
    // component come with GPU shader 5; a program that does not compile leaves the picture converted.
    "#extension GL_ARB_texture_gather : require\n"
    "#extension GL_ARB_gpu_shader5 : require\n"
    "uniform vec4 FSParam[5];\n",
    // kSeamWeight: 1 deep inside the lens looking along -Z, 0 deep inside the other, an S-curve of
    // width B degrees across the great circle 90 degrees from -Z. Below the horizon the seam either
    // narrows towards the pole (never under 5 degrees) or follows the angle in the XZ plane.
    "in vec4 v_pos;\n"
    "in vec2 v_texcoord1;\n"
    "in vec2 v_texcoord2;\n"
    "out vec4 fragColor;\n"
    "float sCurve(float t) {\n"
    "    t = clamp(t, 0.0, 1.0);\n"
    "    return t <= 0.5 ? 0.5 * pow(2.0 * t, 5.2) : 1.0 - 0.5 * pow(2.0 * (1.0 - t), 5.2);\n"
    "}\n"
    "float ramp(float a, float w) {\n"
    "    float d = (w / 2.0 + 90.0) - a;\n"
    "    return d < w ? sCurve(d / w) : 1.0;\n"
    "}\n"
    "float seamWeight(bool narrow, float blend) {\n"
    "    vec3 p = v_pos.xyz;\n"
    "    float polar = degrees(atan(length(p.xy), -p.z));\n"
    "    if (p.y > 0.0) return ramp(polar, blend);\n"
    "    if (narrow) {\n"
    "        float w = clamp((1.0 - pow(-normalize(p).y, 4.0)) * blend, 5.0, blend);\n"
    "        return ramp(polar, w);\n"
    "    }\n"
    "    return ramp(abs(degrees(atan(p.x, -p.z))), blend);\n"
    "}\n",
    // kRgbLens
    "uniform sampler2D samplerImage;\n"
    "vec4 lensColor(vec2 t) { return texture(samplerImage, t); }\n",
    // kNv12Lens: gathers of the planes' 2 x 2 texel blocks; the chroma components one by one.
    "uniform sampler2D yTexture;\n"
    "uniform sampler2D uvTexture;\n"
    "ivec2 chromaSize() { return textureSize(uvTexture, 0); }\n"
    "void gatherChroma(vec2 at, out vec4 u, out vec4 v) {\n"
    "    u = textureGather(uvTexture, at, 0);\n"
    "    v = textureGather(uvTexture, at, 1);\n"
    "}\n",
    // kYuv420pLens
    "uniform sampler2D yTexture;\n"
    "uniform sampler2D uTexture;\n"
    "uniform sampler2D vTexture;\n"
    "ivec2 chromaSize() { return textureSize(uTexture, 0); }\n"
    "void gatherChroma(vec2 at, out vec4 u, out vec4 v) {\n"
    "    u = textureGather(uTexture, at);\n"
    "    v = textureGather(vTexture, at);\n"
    "}\n",
    // kYuvLens: what a linear sample of the converter's RGBA output would give, edges clamped. The
    // converter turns each luma texel with the chroma texel at half its position into RGB, clamped;
    // so do the four luma texels around the point here before they are blended (clamping does not
    // commute with blending where a texel lies outside the RGB cube). Of two neighbouring luma
    // texels an even first one shares its chroma texel with the second, an odd one does not.
    // A gather's four texels, from the lowest corner: w, z (next along x), x (next along y), y.
    "vec3 texelColor(float luma, vec2 chroma) {\n"
    "    vec4 yuv = vec4(luma, chroma - vec2(0.50196), 1.0);\n"
    "    return clamp((mat4(FSParam[1], FSParam[2], FSParam[3], FSParam[4]) * yuv).rgb, 0.0, 1.0);\n"
    "}\n"
    "vec4 lensColor(vec2 t) {\n"
    "    vec2 size = vec2(textureSize(yTexture, 0));\n"
    "    vec2 p = t * size - 0.5;\n"
    "    vec2 first = floor(p);\n"
    "    vec2 f = p - first;\n"
    "    vec2 pair = floor(first * 0.5);\n"
    "    vec2 odd = first - 2.0 * pair;\n"
    "    vec4 y = textureGather(yTexture, (first + 1.0) / size);\n"
    "    vec4 u;\n"
    "    vec4 v;\n"
    "    gatherChroma((pair + 1.0) / vec2(chromaSize()), u, v);\n"
    "    vec2 c00 = vec2(u.w, v.w);\n"
    "    vec2 c10 = mix(c00, vec2(u.z, v.z), odd.x);\n"
    "    vec2 c01 = mix(c00, vec2(u.x, v.x), odd.y);\n"
    "    vec2 c11 = mix(mix(c00, vec2(u.z, v.z), odd.x), mix(vec2(u.x, v.x), vec2(u.y, v.y), odd.x), odd.y);\n"
    "    vec3 lower = mix(texelColor(y.w, c00), texelColor(y.z, c10), f.x);\n"
    "    vec3 upper = mix(texelColor(y.x, c01), texelColor(y.y, c11), f.x);\n"
    "    return vec4(mix(lower, upper, f.y), 1.0);\n"
    "}\n",
    // kFragmentD1: both lenses in one picture.
    "void main() {\n"
    "    vec4 c1 = lensColor(v_texcoord1);\n"
    "    vec4 c2 = lensColor(v_texcoord2);\n"
    "    if (FSParam[0].y > 0.0) {\n"
    "        if (v_texcoord1.y < 0.0 || v_texcoord2.y < 0.0) c1 = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "        if (v_texcoord2.y < 0.0 || v_texcoord2.y > 1.0) c2 = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "    }\n"
    "    vec4 c = mix(c2, c1, seamWeight(FSParam[0].x > 0.0, FSParam[0].z));\n"
    "    fragColor = vec4(c.rgb, 1.0);\n"
    "}\n",
    // kFragmentD2: a picture per lens.
    "uniform sampler2D samplerImageLeft;\n"
    "uniform sampler2D samplerImageRight;\n"
    "void main() {\n"
    "    vec4 c1 = texture(samplerImageLeft, v_texcoord1);\n"
    "    vec4 c2 = texture(samplerImageRight, v_texcoord2);\n"
    "    vec4 c = mix(c2, c1, seamWeight(FSParam[0].x > 0.0, FSParam[0].y));\n"
    "    fragColor = vec4(c.rgb, 1.0);\n"
    "}\n",
};

// The single-lens fragment stage is the one the single-lens stitch program uses.
std::string SingleLensFragment() {
    return SingleFisheyeStitchProgram().FragmentShaderSource(Oryol::ShaderLang::GLSL330).AsCStr();
}

Oryol::VertexLayout Layout(bool instanced, bool twoTexcoords) {
    Oryol::VertexLayout layout;
    if (instanced) {
        layout.Add(VertexAttr::Instance0, VertexFormat::Float4)
            .Add(VertexAttr::Instance1, VertexFormat::Float4)
            .Add(VertexAttr::Instance2, VertexFormat::Float4)
            .Add(VertexAttr::Instance3, VertexFormat::Float4);
    }
    layout.Add(VertexAttr::Position, VertexFormat::Float4).Add(VertexAttr::TexCoord0, VertexFormat::Float2);
    if (twoTexcoords) layout.Add(VertexAttr::TexCoord1, VertexFormat::Float2);
    return layout;
}

Oryol::ShaderSetup Program(const char* name, const Oryol::VertexLayout& layout, const std::string& vs,
                           const std::string& fs, const char* vsType, const UniformBlockInfo& vsBlock,
                           const char* fsType, const UniformBlockInfo& fsBlock) {
    Oryol::ShaderSetup setup{Oryol::Locator(name)};
    setup.SetInputLayout(layout);
    setup.SetProgramFromSources(Oryol::ShaderLang::GLSL330, vs.c_str(), fs.c_str());
    setup.AddUniformBlock("VSParam", vsType, vsBlock.hash, uint32_t(vsBlock.byteSize), ShaderStage::VS, 0);
    setup.AddUniformBlock("FSParam", fsType, fsBlock.hash, uint32_t(fsBlock.byteSize), ShaderStage::FS, 0);
    return setup;
}

Oryol::ShaderSetup Single(const char* name, bool instanced) {
    const std::string vs =
        GlslSource({kSources[instanced ? kCopyTransform : kMeshTransformWithTexMatrix], kSources[kOneLensVertex]});
    Oryol::ShaderSetup setup =
        Program(name, Layout(instanced, false), vs, SingleLensFragment(), instanced ? "_38" : "_19",
                instanced ? kMatrixVSParam : kNormalVSParam, "_37", kSingleLensFSParam);
    setup.AddTexture("samplerImage", TextureType::Texture2D, ShaderStage::FS, 0);
    return setup;
}

Oryol::ShaderSetup Double(const char* name, bool instanced, bool twoTextures) {
    const std::string vs =
        GlslSource({kSources[instanced ? kCopyTransform : kMeshTransform], kSources[kTwoLensVertex]});
    const std::string fs =
        twoTextures
            ? GlslSource({kSources[kSeamBlock], kSources[kSeamWeight], kSources[kFragmentD2]})
            : GlslSource({kSources[kSeamBlock], kSources[kSeamWeight], kSources[kRgbLens], kSources[kFragmentD1]});
    Oryol::ShaderSetup setup = Program(name, Layout(instanced, true), vs, fs, instanced ? "_38" : "_19", kMatrixVSParam,
                                       "_93", twoTextures ? kSeamBlend2TexturesFSParam : kSeamBlendFSParam);
    if (twoTextures) {
        setup.AddTexture("samplerImageLeft", TextureType::Texture2D, ShaderStage::FS, 0);
        setup.AddTexture("samplerImageRight", TextureType::Texture2D, ShaderStage::FS, 1);
    } else {
        setup.AddTexture("samplerImage", TextureType::Texture2D, ShaderStage::FS, 0);
    }
    return setup;
}

// Both lenses in one YUV picture whose planes are sampled directly.
Oryol::ShaderSetup DoubleYuv(const char* name, bool instanced, bool nv12) {
    const std::string vs =
        GlslSource({kSources[instanced ? kCopyTransform : kMeshTransform], kSources[kTwoLensVertex]});
    const std::string fs =
        GlslSource({kSources[kSeamYuvBlock], kSources[kSeamWeight], kSources[nv12 ? kNv12Lens : kYuv420pLens],
                    kSources[kYuvLens], kSources[kFragmentD1]});
    Oryol::ShaderSetup setup = Program(name, Layout(instanced, true), vs, fs, instanced ? "_38" : "_19", kMatrixVSParam,
                                       "_94", kSeamBlendYuvFSParam);
    setup.AddTexture("yTexture", TextureType::Texture2D, ShaderStage::FS, 0);
    if (nv12) {
        setup.AddTexture("uvTexture", TextureType::Texture2D, ShaderStage::FS, 1);
    } else {
        setup.AddTexture("uTexture", TextureType::Texture2D, ShaderStage::FS, 1);
        setup.AddTexture("vTexture", TextureType::Texture2D, ShaderStage::FS, 2);
    }
    return setup;
}

}  // namespace

Oryol::ShaderSetup SingleFisheyeRenderProgram() { return Single("SingleFisheyeRenderProgram", false); }

Oryol::ShaderSetup DynamicVertexSingleFisheyeRenderProgram() {
    return Single("DynamicVertexSingleFisheyeRenderProgram", true);
}

Oryol::ShaderSetup DoubleFisheyeRenderProgram() { return Double("DoubleFisheyeRenderProgram", false, false); }

Oryol::ShaderSetup DynamicVertexDoubleFisheyeRenderProgram() {
    return Double("DynamicVertexDoubleFisheyeRenderProgram", true, false);
}

Oryol::ShaderSetup DoubleFisheye2TexturesRenderProgram() {
    return Double("DoubleFisheye2TexturesRenderProgram", false, true);
}

Oryol::ShaderSetup DynamicVertexDoubleFisheye2TexturesRenderProgram() {
    return Double("DynamicVertexDoubleFisheye2TexturesRenderProgram", true, true);
}

Oryol::ShaderSetup DoubleFisheyeYuvRenderProgram(bool nv12) {
    return DoubleYuv(nv12 ? "DoubleFisheyeNv12RenderProgram" : "DoubleFisheyeYuv420pRenderProgram", false, nv12);
}

Oryol::ShaderSetup DynamicVertexDoubleFisheyeYuvRenderProgram(bool nv12) {
    return DoubleYuv(nv12 ? "DynamicVertexDoubleFisheyeNv12RenderProgram"
                          : "DynamicVertexDoubleFisheyeYuv420pRenderProgram",
                     true, nv12);
}

}  // namespace kelrender
