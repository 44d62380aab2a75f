// Every filter program drawn on the GPU against a CPU rendering of its formula, on the same input
// and the same generated images.
#include <gtest/gtest.h>

#include <functional>

#include "FilterTestSupport.h"
#include "Filters/AlphaBlendFilter.h"
#include "Filters/FilterObjectFactory.h"
#include "Filters/LutFilter.h"
#include "Filters/RoundedRectangleFilter.h"
#include "Filters/Transform3DFilter.h"
#include "Filters/WatermarkFilter.h"
#include "Source/ImageAsset.h"

namespace kelrender {
namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
using vel_testing::CpuTexture;
using vel_testing::Fragment;
using vel_testing::GradedTable;
using vel_testing::Picture;

using Slots = std::vector<CpuTexture>;

// Treats l as a table of curves: a channel's value picks the column, r0, r1 or r2 picks the row,
// and each channel takes only its own component of the texel it lands on.
vec3 Curve3(const CpuTexture& l, vec3 c, float r0, float r1, float r2) {
    return vec3(l.Sample(vec2(c.r, r0)).r, l.Sample(vec2(c.g, r1)).g, l.Sample(vec2(c.b, r2)).b);
}
// The default rows are the centres of thirds. In an image three rows high, 0.16666 * 3 - 0.5 is
// about 0, so red reads row 0, green row 1 and blue row 2, with next to no blending between rows.
vec3 Curve3(const CpuTexture& l, vec3 c) { return Curve3(l, c, 0.16666f, 0.5f, 0.83333f); }
vec3 Curve1(const CpuTexture& l, vec3 c) { return Curve3(l, c, 0.5f, 0.5f, 0.5f); }
// The argument order matters: a is the column and b the row. Callers put the colour being graded
// in b and what steers it (distance, luminance or a picture) in a.
vec3 Map2(const CpuTexture& m, vec3 a, vec3 b) {
    return vec3(m.Sample(vec2(a.r, b.r)).r, m.Sample(vec2(a.g, b.g)).g, m.Sample(vec2(a.b, b.b)).b);
}
// Squared distance from the centre, with half the width and half the height both counted as 1: 0
// at the centre, 1 at the middle of an edge, close to 2 in a corner. It can serve as a column
// above 1 because Texel clamps to the last one.
float Distance(vec2 uv) {
    const vec2 t = uv * 2.0f - vec2(1.0f);
    return glm::dot(t, t);
}
vec3 Rows(vec3 r0, vec3 r1, vec3 r2, vec3 c) { return vec3(glm::dot(r0, c), glm::dot(r1, c), glm::dot(r2, c)); }
const vec3 kLuma(0.3f, 0.59f, 0.11f);

vec4 Input(const Slots& s, const Fragment& f) { return s[0].Sample(f.Uv()); }

vec4 ThreeChannel(const Slots& s, const Fragment& f) { return vec4(Curve3(s[1], vec3(Input(s, f))), 1.0f); }
vec4 Frostline(const Slots& s, const Fragment& f) { return vec4(Curve1(s[1], vec3(Input(s, f))), 1.0f); }
vec4 Inkwell(const Slots& s, const Fragment& f) {
    const float g = glm::dot(vec3(0.3f, 0.6f, 0.1f), vec3(Input(s, f)));
    return vec4(vec3(s[1].Sample(vec2(g, 0.16666f)).r), 1.0f);
}
vec4 LookupVignette(const Slots& s, const Fragment& f) {
    const vec3 c = Curve3(s[1], vec3(Input(s, f)));
    return vec4(Map2(s[2], vec3(Distance(f.Uv())), c), 1.0f);
}
vec4 BOLookup(const Slots& s, const Fragment& f) {
    const vec3 x = vec3(s[1].Sample(f.Uv()));
    return vec4(Curve3(s[3], Map2(s[2], x, vec3(Input(s, f)))), 1.0f);
}
vec4 Gray(const Slots& s, const Fragment& f) {
    const float l = glm::dot(vec3(Input(s, f)), vec3(0.2125f, 0.7154f, 0.0721f));
    return vec4(l, l, l, 1.0f);
}
vec4 EarlyBird(const Slots& s, const Fragment& f) {
    vec3 c = Curve1(s[1], vec3(Input(s, f)));
    const vec3 o = vec3(s[2].Sample(vec2(glm::dot(kLuma, c), 0.5f)));
    c = Rows(vec3(1.2103f, -0.1761f, -0.0342f), vec3(-0.0897f, 1.1239f, -0.0342f), vec3(-0.091f, -0.1774f, 1.2658f),
             glm::mix(c, o, 0.5f));
    const float d = Distance(f.Uv());
    c.r = s[3].Sample(vec2(d, c.r)).r;
    c.g = s[3].Sample(vec2(d, c.g)).g;
    // The blue from before the vignette look-up is kept because it is the row of all six look-ups
    // in slots 4 and 5. Using c.b there would pick other rows.
    const float b0 = c.b;
    c.b = s[3].Sample(vec2(d, c.b)).b;
    // At the middle of an edge d is 1, 1 / 1.65 is 0.61 and w about 0.48; in a corner the ratio
    // passes 1.25 and w is 1. The blown colour thus rules the centre and fades out towards the
    // corners.
    const float w = glm::smoothstep(0.0f, 1.25f, std::pow(d, 1.35f) / 1.65f);
    const vec3 blown(s[4].Sample(vec2(c.r, b0)).r, s[4].Sample(vec2(c.g, b0)).g, s[4].Sample(vec2(c.b, b0)).b);
    c = glm::mix(blown, c, w);
    c = vec3(s[5].Sample(vec2(c.r, b0)).r, s[5].Sample(vec2(c.g, b0)).g, s[5].Sample(vec2(c.b, b0)).b);
    return vec4(c, 1.0f);
}
vec4 Valencia(const Slots& s, const Fragment& f) {
    vec3 c = Curve3(s[1], vec3(Input(s, f)), 0.1666666f, 0.5f, 0.8333333f);
    c = Rows(vec3(1.1402f, -0.1174f, -0.0228f), vec3(-0.0598f, 1.0826f, -0.0228f), vec3(-0.061f, -0.1186f, 1.1772f), c);
    return vec4(Map2(s[2], vec3(glm::dot(kLuma, c)), c), 1.0f);
}
vec4 Toaster(const Slots& s, const Fragment& f) {
    vec3 c = Map2(s[2], vec3(s[1].Sample(f.Uv())), vec3(Input(s, f)));
    c = Curve3(s[3], c, 0.16666f, 0.5f, 0.833333f);
    c = Map2(s[4], vec3(Distance(f.Uv())), c);
    return vec4(Curve3(s[5], c, 0.16666f, 0.5f, 0.833333f), 1.0f);
}
vec4 Brannan(const Slots& s, const Fragment& f) {
    vec3 c = Curve1(s[1], vec3(Input(s, f)));
    c = Rows(vec3(1.10515f, -0.08805f, -0.0171f), vec3(-0.04485f, 1.06195f, -0.0171f), vec3(-0.046f, -0.0892f, 1.1329f),
             c);
    // The weight of the unblown c is 0 at the centre, 0.5 where Distance is 0.5 and 1 from a
    // Distance of 1 outwards, so slot 2 acts on the inside of the picture only.
    c = glm::mix(Curve1(s[2], c), c, glm::smoothstep(0.0f, 1.0f, Distance(f.Uv())));
    c = Curve1(s[3], c);
    c = glm::mix(vec3(s[4].Sample(vec2(glm::dot(c, kLuma), 0.5f))), c, 0.5f);
    return vec4(Curve1(s[5], c), 1.0f);
}
vec4 Hefe(const Slots& s, const Fragment& f) {
    const vec3 c = Curve3(s[1], vec3(Input(s, f)));
    return vec4(Map2(s[3], vec3(s[4].Sample(f.Uv())), c), 1.0f);
}
vec4 Sutro(const Slots& s, const Fragment& f) {
    vec3 c = Map2(s[1], vec3(Distance(f.Uv())), vec3(Input(s, f)));
    // The tint keeps the luminance of c: adding 0.1019 to red adds 0.3 * 0.1019, about 0.0306,
    // which is taken off first. A grey of 0.5 gives m = 0.469 and, at 32%, comes out near (0.523,
    // 0.490, 0.490).
    const float m = glm::dot(kLuma, c) - 0.03058f;
    c = glm::mix(c, vec3(0.1019f + m, m, m), 0.32f);
    c = Map2(s[3], vec3(s[2].Sample(f.Uv())), c);
    return vec4(Curve3(s[4], c), 1.0f);
}

// The returned function outlives this call, so it captures its settings by value: p shapes the
// luminance mask, g is the gamma, m1 the share of soft light and m2 the share of the colour
// matrix.
std::function<vec4(const Slots&, const Fragment&)> Beautify(float p, float g, float m1, float m2) {
    return [=](const Slots& s, const Fragment& f) {
        // Offsets are a fixed fraction of the picture, whatever the pass size. In a pass 64 wide,
        // 10 steps are 10 * 2 / 720 * 64 = 1.8 pixels, so samples fall between texels and depend
        // on the bilinear filter.
        const vec2 step(2.0f / 720.0f, 2.0f / 1280.0f);
        auto green = [&](float x, float y) { return s[0].Sample(f.Uv() + vec2(x, y) * step).g; };
        // The weights are 22 for the centre, 12 for the outer ring and 8 * 2 = 16 for the inner
        // one, 50 in all. Dividing by 50 leaves a flat area's green unchanged, so a change to the
        // rings needs a new divisor.
        float sum = 22.0f * green(0, 0);
        const float outer[12][2] = {{0, -10}, {5, -8}, {8, -5}, {10, 0},  {8, 5},   {5, 8},
                                    {0, 10},  {-5, 8}, {-8, 5}, {-10, 0}, {-8, -5}, {-5, -8}};
        const float inner[8][2] = {{0, -6}, {-4, -4}, {-6, 0}, {-4, 4}, {0, 6}, {4, 4}, {6, 0}, {4, -4}};
        for (const auto& o : outer) sum += green(o[0], o[1]);
        for (const auto& o : inner) sum += 2.0f * green(o[0], o[1]);
        sum /= 50.0f;
        const vec3 c = vec3(Input(s, f));
        // Green minus its blur, centred on 0.5. Each round below leaves 0.5 where it is and drives
        // other values away from it: 0.6 goes to 0.68, 0.80, 0.92, 0.99 and then almost 1.
        float h = c.g - sum + 0.5f;
        for (int i = 0; i < 5; ++i) h = h <= 0.5f ? 2.0f * h * h : 1.0f - 2.0f * (1.0f - h) * (1.0f - h);
        vec3 q = c * 1.03f - vec3(h * 0.03f);
        const float k = glm::dot(q, vec3(0.299f, 0.587f, 0.114f));
        // q can dip below zero (c = 0 with h = 1 gives -0.03), and pow of a negative base with a
        // fractional exponent is not a number, hence the max here and again before the gamma.
        const float kp = std::pow(std::max(k, 0.0f), p);
        const float a = 1.0f + 0.1f * kp;
        q = c * a - vec3(h * (a - 1.0f));
        q = glm::clamp(glm::pow(glm::max(q, vec3(0.0f)), vec3(g)), 0.0f, 1.0f);
        const vec3 screen = vec3(1.0f) - (vec3(1.0f) - q) * (vec3(1.0f) - c);
        const vec3 lighten = glm::max(q, c);
        const vec3 soft = 2.0f * c * q + c * c - 2.0f * c * c * q;
        // kp is near 0 in the shadows, so screen and lighten barely touch dark pixels and lift
        // bright ones. The order counts, since each mix works on the result of the one before.
        vec3 o = glm::mix(c, screen, kp);
        o = glm::mix(o, lighten, kp);
        o = glm::mix(o, soft, m1);
        const vec3 t = Rows(vec3(1.1102f, -0.0598f, -0.061f), vec3(-0.0774f, 1.0826f, -0.1186f),
                            vec3(-0.0228f, -0.0228f, 1.1772f), o);
        return vec4(glm::mix(o, t, m2), 1.0f);
    };
}

vec4 ColourTable(const CpuTexture& table, vec4 c, float intensity) {
    // Blue picks the tile in an 8 x 8 grid. For c.b = 0.5, b is 31.5: floor 31 is column 7 of row
    // 3, ceil 32 is column 0 of row 4, and the two samples are mixed half and half.
    const float b = c.b * 63.0f;
    const vec2 q1(std::floor(b) - 8.0f * std::floor(std::floor(b) / 8.0f), std::floor(std::floor(b) / 8.0f));
    const vec2 q2(std::ceil(b) - 8.0f * std::floor(std::ceil(b) / 8.0f), std::floor(std::ceil(b) / 8.0f));
    // In an image 512 texels wide these are 0.5 / 512 and 63 / 512, so red and green run from the
    // centre of a tile's first texel to the centre of its last. Without that margin the bilinear
    // filter would mix in the neighbouring tile.
    const vec2 inTile = vec2(0.0009765625f) + 0.123046875f * vec2(c.r, c.g);
    const vec4 n = glm::mix(table.Sample(0.125f * q1 + inTile), table.Sample(0.125f * q2 + inTile), b - std::floor(b));
    return glm::mix(c, vec4(vec3(n), c.a), intensity);
}

// Trilinear, 0 and 1 at the first and last entries.
vec3 TableAt(const std::vector<uint8_t>& table, int n, vec3 c) {
    const vec3 at = glm::clamp(c, 0.0f, 1.0f) * float(n - 1);
    // The lower corner stops at n - 2 so that the upper one stays inside the table. With n = 9, a
    // channel of 1 gives at = 8, i0 = 7 and t = 1, which is exactly the last entry. n must be at
    // least 2.
    const glm::ivec3 i0 = glm::min(glm::ivec3(glm::floor(at)), glm::ivec3(n - 2));
    const vec3 t = at - vec3(i0);
    auto entry = [&](int r, int g, int b) {
        const size_t i = (size_t(b) * n * n + size_t(g) * n + size_t(r)) * 3;
        return vec3(table[i], table[i + 1], table[i + 2]) / 255.0f;
    };
    vec3 out(0.0f);
    for (int k = 0; k < 8; ++k) {
        // The bits of k name a corner of the cell, and the mix picks 1 - t or t for each axis. k =
        // 5 is (1, 0, 1), weighted t.x * (1 - t.y) * t.z.
        const glm::ivec3 o(k & 1, (k >> 1) & 1, (k >> 2) & 1);
        const vec3 w = glm::mix(vec3(1.0f) - t, t, vec3(o));
        out += w.x * w.y * w.z * entry(i0.x + o.x, i0.y + o.y, i0.z + o.z);
    }
    return out;
}

float QuantisedGrey(const CpuTexture& input, vec2 uv) {
    const float l = glm::dot(vec3(input.Sample(uv)), vec3(0.2125f, 0.7154f, 0.0721f));
    return std::round(glm::clamp(l, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

vec2 SobelGradient(const Slots& s, const Fragment& f) {
    const vec2 dx(1.0f / f.width, 0.0f);
    const vec2 dy(0.0f, 1.0f / f.height);
    const vec2 uv = f.Uv();
    auto at = [&](vec2 p) { return QuantisedGrey(s[0], p); };
    const float tl = at(uv + dy - dx), t = at(uv + dy), tr = at(uv + dy + dx);
    const float l = at(uv - dx), r = at(uv + dx);
    const float bl = at(uv - dy - dx), b = at(uv - dy), br = at(uv - dy + dx);
    // x is the bottom row minus the top, y the right column minus the left, both weighted 1, 2, 1.
    // Callers use only the length, so the order of the axes has no effect. A full black-to-white
    // step gives 4, which the comparison clamps.
    return vec2(-tl - 2.0f * t - tr + bl + 2.0f * b + br, -bl - 2.0f * l - tl + br + 2.0f * r + tr);
}

// The loop puts the input in slot 0 and images[i] in slot i + 1, so the list must follow the
// s[...] indices in reference. Where configure is set, it must give the filter the same values
// that reference assumes.
struct ProgramCase {
    const char* shortName;
    std::vector<std::string> images;  // catalogue images, slots 1, 2, ...
    std::function<vec4(const Slots&, const Fragment&)> reference;
    std::function<void(FilterObject&)> configure;
};

class FilterProgramTest : public vel_testing::FilterTest {};

TEST_F(FilterProgramTest, EveryProgramMatchesItsFormulaOnTheCpu) {
    constexpr int kW = 64;
    constexpr int kH = 48;
    const Picture input = vel_testing::SmoothPicture(kW, kH);
    Picture background = vel_testing::PatternPicture(kW, kH);
    Picture mask(background);
    for (int y = 0; y < kH; ++y) {
        // The alpha is kept modulo 256: (63, 47) gives 299, stored as 43. The colour stays 0, so a
        // program that took its mask from another channel would show only background.
        for (int x = 0; x < kW; ++x) mask.at(x, y) = glm::u8vec4(0, 0, 0, uint8_t(x * 4 + y));
    }
    Picture mark = vel_testing::SmoothPicture(40, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) mark.at(x, y).a = uint8_t(255 - x * 6);
    }
    const std::vector<Oryol::Id> inputs = {CreateTexture(input, false), CreateTexture(background, false),
                                           CreateTexture(mask, false)};
    const CpuTexture in = CpuTexture::From(input);
    const CpuTexture bg = CpuTexture::From(background);
    const CpuTexture mk = CpuTexture::From(mask);
    const CpuTexture wm = CpuTexture::From(mark);
    const std::vector<uint8_t> table = GradedTable(9, false);
    const glm::vec4 markRect(8, 6, 32, 24);

    const std::vector<ProgramCase> cases = {
        {"1977", {"1977map.png"}, ThreeChannel, nullptr},
        {"Nashville", {"nashvilleMap.png"}, ThreeChannel, nullptr},
        {"Frostli", {"frostMap.png"}, Frostline, nullptr},
        {"Inkwell", {"inkwellMap.png"}, Inkwell, nullptr},
        {"Lomofi", {"lomoMap.png", "vignetteMap.png"}, LookupVignette, nullptr},
        {"Walden", {"waldenMap.png", "vignetteMap.png"}, LookupVignette, nullptr},
        {"XproII", {"xproMap.png", "vignetteMap.png"}, LookupVignette, nullptr},
        {"Amaro", {"blackboard1024.png", "overlayMap.png", "amaroMap.png"}, BOLookup, nullptr},
        {"Hudson", {"hudsonBackground.png", "overlayMap.png", "hudsonMap.png"}, BOLookup, nullptr},
        {"Rise", {"blackboard1024.png", "overlayMap.png", "riseMap.png"}, BOLookup, nullptr},
        {"Sierra", {"sierraVignette.png", "overlayMap.png", "sierraMap.png"}, BOLookup, nullptr},
        {"Gray", {}, Gray, nullptr},
        {"Earlybird",
         {"earlyBirdCurves.png", "earlybirdOverlayMap.png", "vignetteMap.png", "earlybirdBlowout.png",
          "earlybirdMap.png"},
         EarlyBird,
         nullptr},
        {"Valencia", {"valenciaMap.png", "valenciaGradientMap.png"}, Valencia, nullptr},
        {"Toaster",
         {"toasterMetal.png", "toasterSoftLight.png", "toasterCurves.png", "toasterOverlayMapWarm.png",
          "toasterColorShift.png"},
         Toaster,
         nullptr},
        {"Brannan",
         {"brannanProcess.png", "brannanBlowout.png", "brannanContrast.png", "brannanLuma.png", "brannanScreen.png"},
         Brannan,
         nullptr},
        {"Hefe", {"hefeMap.png", "hefeGradientMap.png", "hefeSoftLight.png", "hefeMetal.png"}, Hefe, nullptr},
        {"Sutro", {"vignetteMap.png", "sutroMetal.png", "softLight.png", "sutroCurves.png"}, Sutro, nullptr},
        {"Beautify1", {}, Beautify(1.0f, 1.0f, 0.15f, 0.15f), nullptr},
        {"Beautify2", {}, Beautify(0.8f, 0.9f, 0.2f, 0.2f), nullptr},
        {"Beautify3", {}, Beautify(0.6f, 0.8f, 0.25f, 0.25f), nullptr},
        {"Beautify4", {}, Beautify(0.4f, 0.7f, 0.38f, 0.3f), nullptr},
        {"Beautify5", {}, Beautify(0.33f, 0.63f, 0.4f, 0.35f), nullptr},
        {"Rosewas",
         {"lookup_rose_wash.png"},
         [](const Slots& s, const Fragment& f) { return ColourTable(s[1], Input(s, f), 1.0f); },
         nullptr},
        {"AlphaBlend",
         {},
         [&](const Slots& s, const Fragment& f) { return glm::mix(bg.Sample(f.Uv()), Input(s, f), 0.3f); },
         [](FilterObject& filter) { dynamic_cast<AlphaBlendFilter&>(filter).SetAlpha(0.3f); }},
        {"AlphaMaskBlend",
         {},
         [&](const Slots& s, const Fragment& f) {
             return glm::mix(bg.Sample(f.Uv()), Input(s, f), mk.Sample(f.Uv()).a);
         },
         nullptr},
        {"Watermark",
         {},
         [&](const Slots& s, const Fragment& f) {
             const vec2 uv = f.Uv();
             // markRect is x, y, width, height with y counted up from the bottom; p holds its top,
             // bottom, left and right as fractions, here 0.625, 0.125, 0.125 and 0.625.
             const vec4 p((markRect.y + markRect.w) / kH, markRect.y / kH, markRect.x / kW,
                          (markRect.x + markRect.z) / kW);
             const vec4 c = Input(s, f);
             if (uv.x < p.z || uv.x > p.w || uv.y < p.y || uv.y > p.x) return c;
             const vec4 m = wm.Sample(vec2((uv.x - p.z) / (p.w - p.z), (p.x - uv.y) / (p.x - p.y)));
             return vec4(glm::mix(vec3(c), vec3(m), m.a), c.a);
         },
         [&](FilterObject& filter) {
             dynamic_cast<WatermarkFilter&>(filter).SetWatermark(std::make_shared<ImageAsset>(vel_testing::Png(mark)),
                                                                 markRect);
         }},
        {"Lut",
         {},
         [&](const Slots& s, const Fragment& f) {
             const vec4 c = Input(s, f);
             return vec4(TableAt(table, 9, vec3(c)), c.a);
         },
         [&](FilterObject& filter) {
             dynamic_cast<LutFilter&>(filter).SetLut(glm::ivec3(9), std::vector<uint8_t>(table));
         }},
        {"RoundedRectangle",
         {},
         [](const Slots& s, const Fragment& f) {
             const float r = 10.0f;
             const vec2 size(f.width, f.height);
             const vec2 p = f.Uv() * size;
             // A negative centre means the pixel is in none of the corner squares. Pixel (0, 0)
             // lies at (0.5, 0.5): 2 * 9.5 * 9.5 = 180.5 exceeds 100, so it is cut; (3, 3) gives
             // 84.5 and stays. The filter is not configured, so r has to equal its default radius.
             vec2 centre(-1.0f);
             if (p.x < r && p.y < r)
                 centre = vec2(r, r);
             else if (p.x < r && p.y > size.y - r)
                 centre = vec2(r, size.y - r);
             else if (p.x > size.x - r && p.y < r)
                 centre = vec2(size.x - r, r);
             else if (p.x > size.x - r && p.y > size.y - r)
                 centre = vec2(size.x - r, size.y - r);
             if (centre.x >= 0.0f && glm::dot(p - centre, p - centre) > r * r) return vec4(1.0f, 1.0f, 1.0f, 0.0f);
             return Input(s, f);
         },
         nullptr},
        {"Transform3D",
         {},
         [](const Slots& s, const Fragment& f) {
             // A quarter turn: the output point (X, Y) shows the quad's point (Y, -X).
             const vec2 ndc = f.Uv() * 2.0f - vec2(1.0f);
             return s[0].Sample((vec2(ndc.y, -ndc.x) + vec2(1.0f)) * 0.5f);
         },
         [](FilterObject& filter) {
             glm::mat4 m(0.0f);
             m[0] = vec4(0, 1, 0, 0);   // x goes to y
             m[1] = vec4(-1, 0, 0, 0);  // y goes to -x
             m[2] = vec4(0, 0, 1, 0);
             m[3] = vec4(0, 0, 0, 1);
             dynamic_cast<Transform3DFilter&>(filter).SetMatrix(m);
         }},
        {"Sharpen",
         {},
         [](const Slots& s, const Fragment& f) {
             const vec2 uv = f.Uv();
             const vec2 dx(1.0f / f.width, 0.0f);
             const vec2 dy(0.0f, 1.0f / f.height);
             const vec4 c = s[0].Sample(uv);
             const vec3 around =
                 vec3(s[0].Sample(uv - dx) + s[0].Sample(uv + dx) + s[0].Sample(uv + dy) + s[0].Sample(uv - dy));
             // The weights 5 and four times -1 add up to 1, so a flat area stays as it is. Results
             // outside 0 to 1 are left for WorstDifference to clamp.
             return vec4(vec3(c) * 5.0f - around, c.a);
         },
         nullptr},
        {"SobelEdge",
         {},
         [](const Slots& s, const Fragment& f) {
             const float e = glm::length(SobelGradient(s, f));
             return vec4(e, e, e, 1.0f);
         },
         nullptr},
        {"Sketch",
         {},
         [](const Slots& s, const Fragment& f) {
             const float e = 1.0f - glm::length(SobelGradient(s, f));
             return vec4(e, e, e, 1.0f);
         },
         nullptr},
    };

    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.shortName);
        std::shared_ptr<FilterObject> filter = FilterObjectFactory::Create(c.shortName);
        ASSERT_NE(nullptr, filter);
        if (c.configure) c.configure(*filter);
        const Picture read = Run(*filter, inputs, kW, kH);
        Slots slots = {in};
        for (const std::string& image : c.images) {
            // Make is asked for the graded kind (false), the same that SetUp put under the asset
            // root; the identity kind would give other colours than the filter draws.
            slots.push_back(CpuTexture::From(FilterAssetMaker::Make(image, false)));
        }
        int x = 0;
        int y = 0;
        const int worst = vel_testing::WorstDifference(
            read, [&](const Fragment& f) { return c.reference(slots, f); }, 0, &x, &y);
        // Two steps of 255 are allowed per channel, over every pixel including the borders; x and
        // y locate the worst one.
        EXPECT_LE(worst, 2) << "at " << x << ", " << y << " (GL rows)";
        gfx->CommitFrameWithoutPresent();
    }
}

// With the identity images every look-up gives its input back.
TEST_F(FilterProgramTest, IdentityImagesGiveTheInputBack) {
    FilterObject::SetAssetRoot(identity->path().string());
    constexpr int kW = 64;
    constexpr int kH = 48;
    const Picture input = vel_testing::SmoothPicture(kW, kH);
    const Oryol::Id texture = CreateTexture(input, false);
    const CpuTexture in = CpuTexture::From(input);
    // Only looks built purely of look-ups belong here. One with a matrix or a grey step, such as
    // Valencia or Inkwell, would change the colours even with identity images.
    for (const char* name :
         {"1977", "Nashville", "Frostli", "Lomofi", "Amaro", "Hudson", "Hefe", "Toaster", "Rosewas"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<FilterObject> filter = FilterObjectFactory::Create(name);
        ASSERT_NE(nullptr, filter);
        const Picture read = Run(*filter, {texture}, kW, kH);
        EXPECT_LE(vel_testing::WorstDifference(read, [&](const Fragment& f) { return in.Sample(f.Uv()); }), 1);
        gfx->CommitFrameWithoutPresent();
    }
}

}  // namespace
}  // namespace kelrender
