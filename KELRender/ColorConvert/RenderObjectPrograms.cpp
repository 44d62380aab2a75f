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
    kSeamWeight,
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
    // kSeamWeight: 1 deep inside the lens looking along -Z, 0 deep inside the other, an S-curve of
    // width B degrees across the great circle 90 degrees from -Z. Below the horizon the seam either
    // narrows towards the pole (never under 5 degrees) or follows the angle in the XZ plane.
    "uniform vec4 FSParam[1];\n"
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
    // kFragmentD1: both lenses in one picture.
    "uniform sampler2D samplerImage;\n"
    "void main() {\n"
    "    vec4 c1 = texture(samplerImage, v_texcoord1);\n"
    "    vec4 c2 = texture(samplerImage, v_texcoord2);\n"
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
    Oryol::ShaderSetup setup = Program(name, Layout(instanced, false), vs, SingleLensFragment(),
                                       instanced ? "_38" : "_19", instanced ? kMatrixVSParam : kNormalVSParam, "_37",
                                       kSingleLensFSParam);
    setup.AddTexture("samplerImage", TextureType::Texture2D, ShaderStage::FS, 0);
    return setup;
}

Oryol::ShaderSetup Double(const char* name, bool instanced, bool twoTextures) {
    const std::string vs =
        GlslSource({kSources[instanced ? kCopyTransform : kMeshTransform], kSources[kTwoLensVertex]});
    const std::string fs = GlslSource({kSources[kSeamWeight], kSources[twoTextures ? kFragmentD2 : kFragmentD1]});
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

}  // namespace kelrender
