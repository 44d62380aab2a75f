/*
 * Assembles the GLSL 330 sources of the filters and describes each program as an Oryol
 * ShaderSetup. A public function picks a vertex and a fragment body by SourceIndex, Source puts
 * definitions in front and fills in the gradient, and Program adds the vertex layout, the uniform
 * blocks and the sampler slots. Look and Beautify wrap Program for two families: programs that
 * share the look-up helpers, and programs that differ only in constants. Uniform and sampler names
 * given here must match the GLSL text, as they are tied together only by string. No state is kept
 * between calls.
 */
#include "Filters/FilterPrograms.h"

#include <initializer_list>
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

// Look-up helpers of the look programs: curves along u at given rows, two-dimensional maps where
// each channel takes its own component, and the squared distance from the centre (0 to 2).
const char* const kLookHelpers =
    "vec3 curve3(sampler2D L, vec3 c, float r0, float r1, float r2) {\n"
    "    return vec3(texture(L, vec2(c.r, r0)).r, texture(L, vec2(c.g, r1)).g, texture(L, vec2(c.b, r2)).b);\n"
    "}\n"
    "vec3 curve1(sampler2D L, vec3 c) { return curve3(L, c, 0.5, 0.5, 0.5); }\n"
    "vec3 map2(sampler2D M, vec3 a, vec3 b) {\n"
    "    return vec3(texture(M, vec2(a.r, b.r)).r, texture(M, vec2(a.g, b.g)).g, texture(M, vec2(a.b, b.b)).b);\n"
    "}\n"
    "float vignetteDistance(vec2 uv) { vec2 t = uv * 2.0 - vec2(1.0); return dot(t, t); }\n"
    "const vec3 lumaWeights = vec3(0.3, 0.59, 0.11);\n";

// Each value is the position of its body in kSources, so both lists must keep the same order: an
// entry inserted in one alone pairs the later names with the wrong text. kSourceCount sizes the
// array, so a missing body would leave a null pointer at its end, from which Source cannot build a
// string.
enum SourceIndex {
    // The quad's positions are taken as clip space and pass unchanged. Programs that need no
    // matrix and no neighbour coordinates share this stage.
    kPassThroughVS,
    // VSParam[0].xy is one step in texture coordinates, and top means larger y. With a step of
    // (0.01, 0.02), a vertex at (0, 0) gets right (0.01, 0) and top (0, 0.02). Offsets made per
    // vertex are enough, because they interpolate linearly over the quad. The diagonal outputs
    // exist only with the define, and a fragment stage that reads them does not link without it.
    kNeighbourVS,
    // The four vectors become the matrix's columns, as GLSL's mat4 constructor takes them. That is
    // also the memory order of a glm::mat4.
    kMatrixVS,
    // Each channel is the u of its own curve: red on row 1/6, green on 1/2 and blue on 5/6. These
    // are the centres of three equal bands, which keeps each read away from the next curve. Alpha
    // is written as 1 whatever the input holds.
    kThreeChannelLookupFS,
    // All channels read row 0.5, but each takes its own component of the texel, so a single row
    // holds three curves.
    kFrostlineFS,
    // The weights add up to 1, so white gives g = 1. Only the red component on row 1/6 is read and
    // then repeated in all three channels, so the result is grey.
    kInkwellFS,
    // After the curves, the second map is read with the squared distance from the centre as u and
    // the channel's value as v. That distance is 0 in the centre, 1 at the middle of an edge and 2
    // in a corner: uv = (1, 0.5) gives t = (1, 0) and so 1.
    kLookupVignetteFS,
    // The blowout texture is stretched over the whole frame. Its colour at the pixel is the u of
    // the overlay map and the picture's channel is the v. The curves work on that blended colour,
    // so swapping the two steps changes the look.
    kBOLookupFS,
    // The weights add up to 1, so white stays white, while pure green becomes a grey of 0.7154.
    kGrayScaleFS,
    // b0 keeps the blue from before its vignette look-up and is the row for all channels in the
    // blowout and final look-ups, so c.b cannot stand in for it. The weight w fades the blowout
    // outwards: it is 0 in the centre, where only the blown colour counts, and reaches 1 at a
    // squared distance of about 1.71. In a corner, 2 to the power 1.35 is about 2.55, and divided
    // by 1.65 it is 1.54, above the upper limit of 1.25.
    kEarlyBirdFS,
    // The matrix between the two look-ups raises saturation: pure red becomes (1.1402, -0.0598,
    // -0.061). Each row adds up to about 1 (1.1402 - 0.1174 - 0.0228 = 1), so greys stay almost
    // grey. The gradient map then takes the pixel's luma as u for all channels.
    kValenciaFS,
    // Five steps, each working on the result of the one before: the metal texture, stretched over
    // the frame, picks the column of the soft light map, then come curves, a map by distance from
    // the centre, and a second set of curves. The sampling order in main is the look, so the steps
    // cannot be rearranged.
    kToasterFS,
    // The blowout curve counts fully in the centre and fades out by a squared distance of 1, which
    // is the middle of an edge, so the corners keep the colour from the matrix. Later the colour
    // is mixed half and half with the luma map's colour for its brightness, before the last curve.
    kBrannanFS,
    // The metal texture's colour at the pixel is the u of the soft light map, and the colour after
    // the curves is the v.
    kHefeFS,
    // The tint adds 0.1019 to red alone, which raises the luma by 0.3 * 0.1019 = 0.03057. Taking
    // 0.03058 off m first cancels this, so mixing in 32 percent of the tint shifts the hue but
    // hardly the brightness. Change one of the two numbers only together with the other.
    kSutroFS,
    // s is a weighted mean of green around the pixel: 22 for the centre, 12 outer reads at 1 and 8
    // inner reads at 2 make the divisor 50. h is the difference from that mean, centred on 0.5.
    // Five rounds of the curve push it to an end: 0.6 goes through 0.68, 0.80, 0.92 and 0.99 to
    // nearly 1, while a flat area stays at 0.5. An offset of 10 is 20 texels in a 720 x 1280
    // frame, and the same share of the frame at other sizes.
    kBeautifyFS,
    // FSParams[0].x is the weight of inputTexture: 0 shows only the background and 1 only the
    // input. Alpha is mixed in the same way as the colours.
    kAlphaBlendFS,
    // Works like the plain blend, but the weight comes from the mask's alpha at each pixel. The
    // mask's colours are not used.
    kAlphaMaskBlendFS,
    // The mark's v runs down from the top edge while texcoord.y runs up. With top 0.9, bottom 0.7,
    // left 0.6 and right 0.8, the point (0.65, 0.85) reads the mark at (0.25, 0.25). The mark's
    // alpha weighs the colours, and the picture's own alpha is kept.
    kWatermarkFS,
    // Blue falls between two tiles, which are read and mixed by the fraction: 0.5 gives b = 31.5,
    // so tile 31 at column 7, row 3 and tile 32 at column 0, row 4 count half each. inTile starts
    // at 0.5/512 and spans 63/512, so red and green stay between the centres of a tile's first and
    // last texels and linear filtering does not reach the next tile. FSParam[0].x is the strength,
    // with 0 leaving the picture as it is.
    kLookupFS,
    // The table's size is read from the texture, so no uniform is needed. With 2 texels a side, 0
    // maps to 0.25 and 1 to 0.75.
    kLutFS,
    // A centre of -1 marks a pixel outside the four corner squares, which is then kept. Inside
    // one, the distance to the arc's centre decides: with radius 10, pixel (2, 2) has 64 + 64 =
    // 128, above 100, and becomes transparent white, while (4, 4) has 72 and stays. The border is
    // hard, with no partial alpha.
    kRoundedRectangleFS,
    kTextureFS,
    // The weights 1 + 4s and four times -s add up to 1, so flat areas do not change, and neither
    // does anything at s = 0. With s = 0.5, a centre of 0.6 among neighbours of 0.5 becomes 0.6 *
    // 3 - 2 * 0.5 = 0.8.
    kSharpenFS,
    // Only the red channel is examined. A step from 0 on the left to 1 on the right gives v = 1 +
    // 2 + 1 = 4 and h = 0, so a length of 4, and an FSParam[0].x of 0.25 brings that to 1. This
    // body does not compile alone: it needs edgeValue in front and the GRADIENT line replaced by
    // Source.
    kEdgeFS,
    kSourceCount
};

// Bodies of every filter program; the prologue goes in front of each.
const char* const kSources[kSourceCount] = {
    // kPassThroughVS
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec2 texcoord;\n"
    "void main() {\n"
    "    gl_Position = position;\n"
    "    texcoord = texcoord0;\n"
    "}\n",
    // kNeighbourVS: the four direct neighbours, and the four diagonal ones when EIGHT_NEIGHBOURS
    // is defined in front.
    "uniform vec4 VSParam[1];\n"
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec2 texcoord;\n"
    "out vec2 leftTexcoord;\n"
    "out vec2 rightTexcoord;\n"
    "out vec2 topTexcoord;\n"
    "out vec2 bottomTexcoord;\n"
    "#ifdef EIGHT_NEIGHBOURS\n"
    "out vec2 topLeftTexcoord;\n"
    "out vec2 topRightTexcoord;\n"
    "out vec2 bottomLeftTexcoord;\n"
    "out vec2 bottomRightTexcoord;\n"
    "#endif\n"
    "void main() {\n"
    "    gl_Position = position;\n"
    "    texcoord = texcoord0;\n"
    "    vec2 dx = vec2(VSParam[0].x, 0.0);\n"
    "    vec2 dy = vec2(0.0, VSParam[0].y);\n"
    "    leftTexcoord = texcoord0 - dx;\n"
    "    rightTexcoord = texcoord0 + dx;\n"
    "    topTexcoord = texcoord0 + dy;\n"
    "    bottomTexcoord = texcoord0 - dy;\n"
    "#ifdef EIGHT_NEIGHBOURS\n"
    "    topLeftTexcoord = topTexcoord - dx;\n"
    "    topRightTexcoord = topTexcoord + dx;\n"
    "    bottomLeftTexcoord = bottomTexcoord - dx;\n"
    "    bottomRightTexcoord = bottomTexcoord + dx;\n"
    "#endif\n"
    "}\n",
    // kMatrixVS
    "uniform vec4 VSParam[4];\n"
    "in vec4 position;\n"
    "in vec2 texcoord0;\n"
    "out vec2 texcoord;\n"
    "void main() {\n"
    "    gl_Position = mat4(VSParam[0], VSParam[1], VSParam[2], VSParam[3]) * position;\n"
    "    texcoord = texcoord0;\n"
    "}\n",
    // kThreeChannelLookupFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 c = texture(inputTexture, texcoord).rgb;\n"
    "    fragColor = vec4(curve3(inputLookupTexture, c, 0.16666, 0.5, 0.83333), 1.0);\n"
    "}\n",
    // kFrostlineFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = vec4(curve1(inputLookupTexture, texture(inputTexture, texcoord).rgb), 1.0);\n"
    "}\n",
    // kInkwellFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float g = dot(vec3(0.3, 0.6, 0.1), texture(inputTexture, texcoord).rgb);\n"
    "    fragColor = vec4(vec3(texture(inputLookupTexture, vec2(g, 0.16666)).r), 1.0);\n"
    "}\n",
    // kLookupVignetteFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "uniform sampler2D inputVignetteTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 c = curve3(inputLookupTexture, texture(inputTexture, texcoord).rgb, 0.16666, 0.5, 0.83333);\n"
    "    c = map2(inputVignetteTexture, vec3(vignetteDistance(texcoord)), c);\n"
    "    fragColor = vec4(c, 1.0);\n"
    "}\n",
    // kBOLookupFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputBlowoutTexture;\n"
    "uniform sampler2D inputOverlayTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 x = texture(inputBlowoutTexture, texcoord).rgb;\n"
    "    vec3 c = map2(inputOverlayTexture, x, texture(inputTexture, texcoord).rgb);\n"
    "    fragColor = vec4(curve3(inputLookupTexture, c, 0.16666, 0.5, 0.83333), 1.0);\n"
    "}\n",
    // kGrayScaleFS
    "uniform sampler2D inputTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float l = dot(texture(inputTexture, texcoord).rgb, vec3(0.2125, 0.7154, 0.0721));\n"
    "    fragColor = vec4(l, l, l, 1.0);\n"
    "}\n",
    // kEarlyBirdFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputCurvesTexture;\n"
    "uniform sampler2D inputOverlayTexture;\n"
    "uniform sampler2D inputVigTexture;\n"
    "uniform sampler2D inputBlowoutTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 c = curve1(inputCurvesTexture, texture(inputTexture, texcoord).rgb);\n"
    "    float s = dot(lumaWeights, c);\n"
    "    vec3 o = texture(inputOverlayTexture, vec2(s, 0.5)).rgb;\n"
    "    vec3 m = mix(c, o, 0.5);\n"
    "    c = vec3(dot(vec3(1.2103, -0.1761, -0.0342), m), dot(vec3(-0.0897, 1.1239, -0.0342), m),\n"
    "             dot(vec3(-0.091, -0.1774, 1.2658), m));\n"
    "    float d = vignetteDistance(texcoord);\n"
    "    c.r = texture(inputVigTexture, vec2(d, c.r)).r;\n"
    "    c.g = texture(inputVigTexture, vec2(d, c.g)).g;\n"
    "    float b0 = c.b;\n"
    "    c.b = texture(inputVigTexture, vec2(d, c.b)).b;\n"
    "    float w = smoothstep(0.0, 1.25, pow(d, 1.35) / 1.65);\n"
    "    vec3 blown = vec3(texture(inputBlowoutTexture, vec2(c.r, b0)).r, texture(inputBlowoutTexture, vec2(c.g, b0)).g,\n"
    "                      texture(inputBlowoutTexture, vec2(c.b, b0)).b);\n"
    "    c = mix(blown, c, w);\n"
    "    c = vec3(texture(inputLookupTexture, vec2(c.r, b0)).r, texture(inputLookupTexture, vec2(c.g, b0)).g,\n"
    "             texture(inputLookupTexture, vec2(c.b, b0)).b);\n"
    "    fragColor = vec4(c, 1.0);\n"
    "}\n",
    // kValenciaFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "uniform sampler2D inputGradientTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 c = curve3(inputLookupTexture, texture(inputTexture, texcoord).rgb, 0.1666666, 0.5, 0.8333333);\n"
    "    c = vec3(dot(vec3(1.1402, -0.1174, -0.0228), c), dot(vec3(-0.0598, 1.0826, -0.0228), c),\n"
    "             dot(vec3(-0.061, -0.1186, 1.1772), c));\n"
    "    c = map2(inputGradientTexture, vec3(dot(lumaWeights, c)), c);\n"
    "    fragColor = vec4(c, 1.0);\n"
    "}\n",
    // kToasterFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputMetalTexture;\n"
    "uniform sampler2D inputSoftLightTexture;\n"
    "uniform sampler2D inputCurvesTexture;\n"
    "uniform sampler2D inputOverlayTexture;\n"
    "uniform sampler2D inputColorShiftTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 m = texture(inputMetalTexture, texcoord).rgb;\n"
    "    vec3 c = map2(inputSoftLightTexture, m, texture(inputTexture, texcoord).rgb);\n"
    "    c = curve3(inputCurvesTexture, c, 0.16666, 0.5, 0.833333);\n"
    "    c = map2(inputOverlayTexture, vec3(vignetteDistance(texcoord)), c);\n"
    "    c = curve3(inputColorShiftTexture, c, 0.16666, 0.5, 0.833333);\n"
    "    fragColor = vec4(c, 1.0);\n"
    "}\n",
    // kBrannanFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputProcessTexture;\n"
    "uniform sampler2D inputBlowoutTexture;\n"
    "uniform sampler2D inputContrastTexture;\n"
    "uniform sampler2D inputLumaTexture;\n"
    "uniform sampler2D inputScreenTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 c = curve1(inputProcessTexture, texture(inputTexture, texcoord).rgb);\n"
    "    c = vec3(dot(vec3(1.10515, -0.08805, -0.0171), c), dot(vec3(-0.04485, 1.06195, -0.0171), c),\n"
    "             dot(vec3(-0.046, -0.0892, 1.1329), c));\n"
    "    vec3 s = curve1(inputBlowoutTexture, c);\n"
    "    c = mix(s, c, smoothstep(0.0, 1.0, vignetteDistance(texcoord)));\n"
    "    c = curve1(inputContrastTexture, c);\n"
    "    float l = dot(c, lumaWeights);\n"
    "    c = mix(texture(inputLumaTexture, vec2(l, 0.5)).rgb, c, 0.5);\n"
    "    fragColor = vec4(curve1(inputScreenTexture, c), 1.0);\n"
    "}\n",
    // kHefeFS (the gradient map is declared but does not take part)
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "uniform sampler2D inputGradientTexture;\n"
    "uniform sampler2D inputSoftLightTexture;\n"
    "uniform sampler2D inputMetalTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 c = curve3(inputLookupTexture, texture(inputTexture, texcoord).rgb, 0.16666, 0.5, 0.83333);\n"
    "    vec3 m = texture(inputMetalTexture, texcoord).rgb;\n"
    "    fragColor = vec4(map2(inputSoftLightTexture, m, c), 1.0);\n"
    "}\n",
    // kSutroFS
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputVignetteTexture;\n"
    "uniform sampler2D inputMetalTexture;\n"
    "uniform sampler2D inputSoftLightTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 c = map2(inputVignetteTexture, vec3(vignetteDistance(texcoord)), texture(inputTexture, texcoord).rgb);\n"
    "    float m = dot(lumaWeights, c) - 0.03058;\n"
    "    c = mix(c, vec3(0.1019 + m, m, m), 0.32);\n"
    "    c = map2(inputSoftLightTexture, texture(inputMetalTexture, texcoord).rgb, c);\n"
    "    fragColor = vec4(curve3(inputLookupTexture, c, 0.16666, 0.5, 0.83333), 1.0);\n"
    "}\n",
    // kBeautifyFS: the level's constants are defined in front of it. Powers take their base at
    // 0 or above: GLSL leaves pow of a negative base undefined.
    "uniform sampler2D inputTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "const vec2 stepSize = vec2(2.0 / 720.0, 2.0 / 1280.0);\n"
    "float green(vec2 offset) { return texture(inputTexture, texcoord + offset * stepSize).g; }\n"
    "void main() {\n"
    "    float s = 22.0 * green(vec2(0.0));\n"
    "    s += green(vec2(0.0, -10.0)) + green(vec2(5.0, -8.0)) + green(vec2(8.0, -5.0)) + green(vec2(10.0, 0.0))\n"
    "       + green(vec2(8.0, 5.0)) + green(vec2(5.0, 8.0)) + green(vec2(0.0, 10.0)) + green(vec2(-5.0, 8.0))\n"
    "       + green(vec2(-8.0, 5.0)) + green(vec2(-10.0, 0.0)) + green(vec2(-8.0, -5.0)) + green(vec2(-5.0, -8.0));\n"
    "    s += 2.0 * (green(vec2(0.0, -6.0)) + green(vec2(-4.0, -4.0)) + green(vec2(-6.0, 0.0)) + green(vec2(-4.0, 4.0))\n"
    "             + green(vec2(0.0, 6.0)) + green(vec2(4.0, 4.0)) + green(vec2(6.0, 0.0)) + green(vec2(4.0, -4.0)));\n"
    "    s /= 50.0;\n"
    "    vec3 c = texture(inputTexture, texcoord).rgb;\n"
    "    float h = c.g - s + 0.5;\n"
    "    for (int i = 0; i < 5; ++i) {\n"
    "        h = h <= 0.5 ? 2.0 * h * h : 1.0 - 2.0 * (1.0 - h) * (1.0 - h);\n"
    "    }\n"
    "    vec3 q = c * 1.03 - vec3(h * 0.03);\n"
    "    float k = dot(q, vec3(0.299, 0.587, 0.114));\n"
    "    float kp = pow(max(k, 0.0), kExponent);\n"
    "    float a = 1.0 + 0.1 * kp;\n"
    "    q = c * a - vec3(h * (a - 1.0));\n"
    "    q = clamp(pow(max(q, vec3(0.0)), vec3(kGamma)), 0.0, 1.0);\n"
    "    vec3 screen = vec3(1.0) - (vec3(1.0) - q) * (vec3(1.0) - c);\n"
    "    vec3 lighten = max(q, c);\n"
    "    vec3 soft = 2.0 * c * q + c * c - 2.0 * c * c * q;\n"
    "    vec3 o = mix(c, screen, kp);\n"
    "    o = mix(o, lighten, kp);\n"
    "    o = mix(o, soft, kSoftMix);\n"
    "    vec3 t = vec3(dot(vec3(1.1102, -0.0598, -0.061), o), dot(vec3(-0.0774, 1.0826, -0.1186), o),\n"
    "                  dot(vec3(-0.0228, -0.0228, 1.1772), o));\n"
    "    fragColor = vec4(mix(o, t, kMatrixMix), 1.0);\n"
    "}\n",
    // kAlphaBlendFS
    "uniform vec4 FSParams[1];\n"
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputBackgroundTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = mix(texture(inputBackgroundTexture, texcoord), texture(inputTexture, texcoord), FSParams[0].x);\n"
    "}\n",
    // kAlphaMaskBlendFS
    "uniform sampler2D inputMaskTexture;\n"
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputBackgroundTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float a = texture(inputMaskTexture, texcoord).a;\n"
    "    fragColor = mix(texture(inputBackgroundTexture, texcoord), texture(inputTexture, texcoord), a);\n"
    "}\n",
    // kWatermarkFS: FSParams[0] = (top, bottom, left, right); the edges count as inside.
    "uniform vec4 FSParams[1];\n"
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputWatermarkTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec4 c = texture(inputTexture, texcoord);\n"
    "    vec4 p = FSParams[0];\n"
    "    if (texcoord.x < p.z || texcoord.x > p.w || texcoord.y < p.y || texcoord.y > p.x) {\n"
    "        fragColor = c;\n"
    "        return;\n"
    "    }\n"
    "    vec2 w = vec2((texcoord.x - p.z) / (p.w - p.z), (p.x - texcoord.y) / (p.x - p.y));\n"
    "    vec4 mark = texture(inputWatermarkTexture, w);\n"
    "    fragColor = vec4(mix(c.rgb, mark.rgb, mark.a), c.a);\n"
    "}\n",
    // kLookupFS: a 512 x 512 table of 8 x 8 tiles of 64 x 64 texels, blue choosing the tile.
    "uniform vec4 FSParam[1];\n"
    "uniform sampler2D inputTexture;\n"
    "uniform sampler2D inputLookupTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec4 c = texture(inputTexture, texcoord);\n"
    "    float b = c.b * 63.0;\n"
    "    vec2 q1;\n"
    "    q1.y = floor(floor(b) / 8.0);\n"
    "    q1.x = floor(b) - q1.y * 8.0;\n"
    "    vec2 q2;\n"
    "    q2.y = floor(ceil(b) / 8.0);\n"
    "    q2.x = ceil(b) - q2.y * 8.0;\n"
    "    vec2 inTile = vec2(0.0009765625) + 0.123046875 * c.rg;\n"
    "    vec4 n1 = texture(inputLookupTexture, 0.125 * q1 + inTile);\n"
    "    vec4 n2 = texture(inputLookupTexture, 0.125 * q2 + inTile);\n"
    "    vec4 n = mix(n1, n2, fract(b));\n"
    "    fragColor = mix(c, vec4(n.rgb, c.a), FSParam[0].x);\n"
    "}\n",
    // kLutFS: 0 and 1 meet the centres of the first and last texels, as a .cube table means.
    "uniform sampler2D inputTexture;\n"
    "uniform sampler3D lutTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec4 c = texture(inputTexture, texcoord);\n"
    "    vec3 n = vec3(textureSize(lutTexture, 0));\n"
    "    vec3 at = c.rgb * (n - vec3(1.0)) / n + vec3(0.5) / n;\n"
    "    fragColor = vec4(texture(lutTexture, at).rgb, c.a);\n"
    "}\n",
    // kRoundedRectangleFS: FSParams[0] = (radius, 0, width, height) in pixels.
    "uniform vec4 FSParams[1];\n"
    "uniform sampler2D inputTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float r = FSParams[0].x;\n"
    "    vec2 size = FSParams[0].zw;\n"
    "    vec2 p = texcoord * size;\n"
    "    vec2 centre = vec2(-1.0);\n"
    "    if (p.x < r && p.y < r) centre = vec2(r, r);\n"
    "    else if (p.x < r && p.y > size.y - r) centre = vec2(r, size.y - r);\n"
    "    else if (p.x > size.x - r && p.y < r) centre = vec2(size.x - r, r);\n"
    "    else if (p.x > size.x - r && p.y > size.y - r) centre = vec2(size.x - r, size.y - r);\n"
    "    vec2 t = p - centre;\n"
    "    if (centre.x >= 0.0 && dot(t, t) > r * r) {\n"
    "        fragColor = vec4(1.0, 1.0, 1.0, 0.0);\n"
    "    } else {\n"
    "        fragColor = texture(inputTexture, texcoord);\n"
    "    }\n"
    "}\n",
    // kTextureFS
    "uniform sampler2D inputTexture;\n"
    "in vec2 texcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = texture(inputTexture, texcoord);\n"
    "}\n",
    // kSharpenFS
    "uniform vec4 FSParam[1];\n"
    "uniform sampler2D inputTexture;\n"
    "in vec2 texcoord;\n"
    "in vec2 leftTexcoord;\n"
    "in vec2 rightTexcoord;\n"
    "in vec2 topTexcoord;\n"
    "in vec2 bottomTexcoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float s = FSParam[0].x;\n"
    "    vec4 centre = texture(inputTexture, texcoord);\n"
    "    vec3 around = texture(inputTexture, leftTexcoord).rgb + texture(inputTexture, rightTexcoord).rgb\n"
    "                + texture(inputTexture, topTexcoord).rgb + texture(inputTexture, bottomTexcoord).rgb;\n"
    "    fragColor = vec4(centre.rgb * (1.0 + 4.0 * s) - around * s, centre.a);\n"
    "}\n",
    // kEdgeFS: the Sobel gradient's length through the edge look's edgeValue, defined in front.
    "uniform vec4 FSParam[1];\n"
    "uniform sampler2D inputTexture;\n"
    "in vec2 texcoord;\n"
    "in vec2 leftTexcoord;\n"
    "in vec2 rightTexcoord;\n"
    "in vec2 topTexcoord;\n"
    "in vec2 bottomTexcoord;\n"
    "in vec2 topLeftTexcoord;\n"
    "in vec2 topRightTexcoord;\n"
    "in vec2 bottomLeftTexcoord;\n"
    "in vec2 bottomRightTexcoord;\n"
    "out vec4 fragColor;\n"
    "GRADIENT\n"
    "void main() {\n"
    "    float e = edgeValue(length(gradient()) * FSParam[0].x);\n"
    "    fragColor = vec4(e, e, e, 1.0);\n"
    "}\n",
};

// The Sobel gradient of the red channel, shared by the edge programs.
const char* const kGradient =
    "vec2 gradient() {\n"
    "    float tl = texture(inputTexture, topLeftTexcoord).r;\n"
    "    float t = texture(inputTexture, topTexcoord).r;\n"
    "    float tr = texture(inputTexture, topRightTexcoord).r;\n"
    "    float l = texture(inputTexture, leftTexcoord).r;\n"
    "    float r = texture(inputTexture, rightTexcoord).r;\n"
    "    float bl = texture(inputTexture, bottomLeftTexcoord).r;\n"
    "    float b = texture(inputTexture, bottomTexcoord).r;\n"
    "    float br = texture(inputTexture, bottomRightTexcoord).r;\n"
    "    float h = -tl - 2.0 * t - tr + bl + 2.0 * b + br;\n"
    "    float v = -bl - 2.0 * l - tl + br + 2.0 * r + tr;\n"
    "    return vec2(h, v);\n"
    "}\n";

// Returns the text of one shader stage; `before` carries whatever the chosen body expects to find
// defined ahead of it.
std::string Source(SourceIndex index, const std::string& before = std::string()) {
    std::string body = kSources[index];
    // The gradient cannot go into `before`: it reads inputTexture and the neighbour coordinates,
    // and GLSL wants those declared first. It therefore replaces a marker line that stands after
    // the declarations. Only kEdgeFS has the marker, and the match is case-sensitive, so
    // inputGradientTexture is not touched.
    const std::string marker = "GRADIENT\n";
    const size_t at = body.find(marker);
    if (at != std::string::npos) body.replace(at, marker.size(), kGradient);
    // The order matters: defines, constants and helper functions must come ahead of the body that
    // uses them. The look helpers can stand before the samplers because they take them as
    // parameters.
    return GlslSource({before, body});
}

// A uniform array as Program registers it. The name must be the one the GLSL text declares, and
// info must describe the data of that array.
struct Block {
    const char* name;
    UniformBlockInfo info;
    ShaderStage::Code stage;
};

// The type must agree with the GLSL declaration: Texture3D for a sampler3D, Texture2D for a
// sampler2D.
struct Sampler {
    const char* name;
    TextureType::Code type;
};

// Both stages come in as finished texts from Source. The order of the sampler list decides the
// texture slots, so whoever binds textures has to follow the same order.
Oryol::ShaderSetup Program(const char* name, const std::string& vs, const std::string& fs,
                           std::initializer_list<Block> blocks, std::initializer_list<Sampler> samplers) {
    // The name becomes the setup's locator, which identifies the resource, so programs with
    // different sources need different names.
    Oryol::ShaderSetup setup{Oryol::Locator(name)};
    VertexLayout layout;
    // These two attributes are the inputs that all three vertex bodies declare: a vec4 position
    // and a vec2 texcoord0.
    layout.Add(VertexAttr::Position, VertexFormat::Float4).Add(VertexAttr::TexCoord0, VertexFormat::Float2);
    setup.SetInputLayout(layout);
    setup.SetProgramFromSources(ShaderLang::GLSL330, vs.c_str(), fs.c_str());
    // Every block takes slot 0 of its stage, so a program can have one block per stage. The
    // neighbour programs have two blocks, but one is in the vertex stage and one in the fragment
    // stage.
    for (const Block& b : blocks)
        setup.AddUniformBlock(b.name, b.name, b.info.hash, uint32_t(b.info.byteSize), b.stage, 0);
    // Slots count up from 0 in list order: with the list {input, background}, the input gets 0 and
    // the background 1.
    int slot = 0;
    for (const Sampler& s : samplers) setup.AddTexture(s.name, s.type, ShaderStage::FS, slot++);
    return setup;
}

// A look program: pass-through vertex stage, no uniforms, 2D samplers in slot order.
Oryol::ShaderSetup Look(const char* name, SourceIndex fs, std::initializer_list<const char*> samplers) {
    // The sampler list passed here is empty, so Program assigns no slot and the count below can
    // begin at 0. The helpers go in front of the fragment stage only.
    Oryol::ShaderSetup setup = Program(name, Source(kPassThroughVS), Source(fs, kLookHelpers), {}, {});
    int slot = 0;
    for (const char* s : samplers) setup.AddTexture(s, TextureType::Texture2D, ShaderStage::FS, slot++);
    return setup;
}

// The levels share one body and differ in four constants. The pixel's brightness to the power of
// exponent weighs the contrast, screen and lighten steps, so a smaller exponent strengthens them
// in the mid-tones: 0.5 gives 0.5 at exponent 1 and about 0.8 at 0.33. A gamma below 1 brightens,
// softMix weighs the soft blend and matrixMix the final colour matrix.
Oryol::ShaderSetup Beautify(const char* name, float exponent, float gamma, float softMix, float matrixMix) {
    // The constants are written into the source, not passed as uniforms, so each level is a
    // program of its own and has no block to fill. Their names must match those used in
    // kBeautifyFS.
    const std::string constants = "const float kExponent = " + std::to_string(exponent) +
                                  ";\nconst float kGamma = " + std::to_string(gamma) +
                                  ";\nconst float kSoftMix = " + std::to_string(softMix) +
                                  ";\nconst float kMatrixMix = " + std::to_string(matrixMix) + ";\n";
    return Program(name, Source(kPassThroughVS), Source(kBeautifyFS, constants), {},
                   {{"inputTexture", TextureType::Texture2D}});
}

// Has the same data as kFSParam but another name, because the blend, watermark and rounded
// rectangle bodies declare FSParams and the lookup, sharpen and edge bodies FSParam. Mixing them
// up names a uniform that the shader does not have.
const Block kFSParams{"FSParams", kFilterFSParam, ShaderStage::FS};
const Block kFSParam{"FSParam", kFilterFSParam, ShaderStage::FS};
// Shares the name VSParam with kVSMatrix, but goes with kNeighbourVS, which declares one vec4,
// while the matrix body declares four. Each must stay with its own vertex stage.
const Block kVSStep{"VSParam", kFilterTexelStep, ShaderStage::VS};
const Block kVSMatrix{"VSParam", kFilterMatrix, ShaderStage::VS};
const Sampler kInput{"inputTexture", TextureType::Texture2D};

}  // namespace

// The curve texture goes in slot 1, behind the picture.
Oryol::ShaderSetup ThreeChannelLookupProgram() {
    return Look("ThreeChannelLookupProgram", kThreeChannelLookupFS, {"inputTexture", "inputLookupTexture"});
}
Oryol::ShaderSetup FrostlineProgram() {
    return Look("FrostlineProgram", kFrostlineFS, {"inputTexture", "inputLookupTexture"});
}
Oryol::ShaderSetup InkwellProgram() {
    return Look("InkwellProgram", kInkwellFS, {"inputTexture", "inputLookupTexture"});
}
Oryol::ShaderSetup LookupVignetteProgram() {
    return Look("LookupVignetteProgram", kLookupVignetteFS,
                {"inputTexture", "inputLookupTexture", "inputVignetteTexture"});
}
Oryol::ShaderSetup BOLookupProgram() {
    return Look("BOLookupProgram", kBOLookupFS,
                {"inputTexture", "inputBlowoutTexture", "inputOverlayTexture", "inputLookupTexture"});
}
// Goes through Look although it has no look-up texture; the helpers in front of it are simply not
// called.
Oryol::ShaderSetup GrayScaleProgram() { return Look("GrayScaleProgram", kGrayScaleFS, {"inputTexture"}); }
Oryol::ShaderSetup EarlyBirdProgram() {
    return Look("EarlyBirdProgram", kEarlyBirdFS,
                {"inputTexture", "inputCurvesTexture", "inputOverlayTexture", "inputVigTexture", "inputBlowoutTexture",
                 "inputLookupTexture"});
}
Oryol::ShaderSetup ValenciaProgram() {
    return Look("ValenciaProgram", kValenciaFS, {"inputTexture", "inputLookupTexture", "inputGradientTexture"});
}
Oryol::ShaderSetup ToasterProgram() {
    return Look("ToasterProgram", kToasterFS,
                {"inputTexture", "inputMetalTexture", "inputSoftLightTexture", "inputCurvesTexture",
                 "inputOverlayTexture", "inputColorShiftTexture"});
}
Oryol::ShaderSetup BrannanProgram() {
    return Look("BrannanProgram", kBrannanFS,
                {"inputTexture", "inputProcessTexture", "inputBlowoutTexture", "inputContrastTexture",
                 "inputLumaTexture", "inputScreenTexture"});
}
// The gradient map holds slot 2 although the shader does not read it. Dropping it from the list
// would move soft light from slot 3 to 2 and metal from 4 to 3.
Oryol::ShaderSetup HefeProgram() {
    return Look(
        "HefeProgram", kHefeFS,
        {"inputTexture", "inputLookupTexture", "inputGradientTexture", "inputSoftLightTexture", "inputMetalTexture"});
}
Oryol::ShaderSetup SutroProgram() {
    return Look(
        "SutroProgram", kSutroFS,
        {"inputTexture", "inputVignetteTexture", "inputMetalTexture", "inputSoftLightTexture", "inputLookupTexture"});
}

// From level 1 to level 5 the exponent and the gamma fall and both mixes rise, so each level is
// stronger than the one before. At level 1 the gamma of 1 changes nothing but the clamp to 0 and
// 1.
Oryol::ShaderSetup BeautifyLevel1Program() { return Beautify("BeautifyLevel1Program", 1.0f, 1.0f, 0.15f, 0.15f); }
Oryol::ShaderSetup BeautifyLevel2Program() { return Beautify("BeautifyLevel2Program", 0.8f, 0.9f, 0.2f, 0.2f); }
Oryol::ShaderSetup BeautifyLevel3Program() { return Beautify("BeautifyLevel3Program", 0.6f, 0.8f, 0.25f, 0.25f); }
Oryol::ShaderSetup BeautifyLevel4Program() { return Beautify("BeautifyLevel4Program", 0.4f, 0.7f, 0.38f, 0.3f); }
Oryol::ShaderSetup BeautifyLevel5Program() { return Beautify("BeautifyLevel5Program", 0.33f, 0.63f, 0.4f, 0.35f); }

Oryol::ShaderSetup AlphaBlendProgram() {
    return Program("AlphaBlendProgram", Source(kPassThroughVS), Source(kAlphaBlendFS), {kFSParams},
                   {kInput, {"inputBackgroundTexture", TextureType::Texture2D}});
}
// The mask is in slot 0 here, so the picture moves to slot 1 and the background to slot 2, unlike
// in the other programs, where the picture comes first.
Oryol::ShaderSetup AlphaMaskBlendProgram() {
    return Program(
        "AlphaMaskBlendProgram", Source(kPassThroughVS), Source(kAlphaMaskBlendFS), {},
        {{"inputMaskTexture", TextureType::Texture2D}, kInput, {"inputBackgroundTexture", TextureType::Texture2D}});
}
Oryol::ShaderSetup WatermarkProgram() {
    return Program("WatermarkProgram", Source(kPassThroughVS), Source(kWatermarkFS), {kFSParams},
                   {kInput, {"inputWatermarkTexture", TextureType::Texture2D}});
}
Oryol::ShaderSetup LookupProgram() {
    return Program("LookupProgram", Source(kPassThroughVS), Source(kLookupFS), {kFSParam},
                   {kInput, {"inputLookupTexture", TextureType::Texture2D}});
}
// The only program with a 3D texture, bound in slot 1.
Oryol::ShaderSetup LutProgram() {
    return Program("LutProgram", Source(kPassThroughVS), Source(kLutFS), {},
                   {kInput, {"lutTexture", TextureType::Texture3D}});
}
Oryol::ShaderSetup RoundedRectangleProgram() {
    return Program("RoundedRectangleProgram", Source(kPassThroughVS), Source(kRoundedRectangleFS), {kFSParams},
                   {kInput});
}
// The matrix moves only the quad's corners; the fragment stage copies the texture, alpha included.
Oryol::ShaderSetup Transform3DProgram() {
    return Program("Transform3DProgram", Source(kMatrixVS), Source(kTextureFS), {kVSMatrix}, {kInput});
}
// Needs only the four direct neighbours, so the vertex stage is built without the define and has
// no diagonal outputs.
Oryol::ShaderSetup SharpenProgram() {
    return Program("SharpenProgram", Source(kNeighbourVS), Source(kSharpenFS), {kVSStep, kFSParam}, {kInput});
}
// The define is needed because kEdgeFS reads all eight neighbours. edgeValue returns its input, so
// a flat area with gradient 0 comes out black.
Oryol::ShaderSetup SobelEdgeProgram() {
    // Bright edges on black.
    return Program("SobelEdgeProgram", Source(kNeighbourVS, "#define EIGHT_NEIGHBOURS\n"),
                   Source(kEdgeFS, "float edgeValue(float e) { return e; }\n"), {kVSStep, kFSParam}, {kInput});
}
// Differs from SobelEdgeProgram only in edgeValue: 1 - e turns a flat area into 1, white, and an
// edge with e = 1 into 0, black.
Oryol::ShaderSetup SketchProgram() {
    // Dark lines on white.
    return Program("SketchProgram", Source(kNeighbourVS, "#define EIGHT_NEIGHBOURS\n"),
                   Source(kEdgeFS, "float edgeValue(float e) { return 1.0 - e; }\n"), {kVSStep, kFSParam}, {kInput});
}

}  // namespace kelrender
