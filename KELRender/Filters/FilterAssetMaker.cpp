/*
 * Turns a table of formulas, keyed by file name, into RGBA8 images and writes them out as PNG
 * files. Each recipe pairs a kind, which settles the image size and the identity content, with a
 * function from two coordinates to a colour; the colour table has no such function and takes a
 * path of its own. The builders return closures with their constants bound, evaluated texel by
 * texel while an image is made. Formula results may leave the range 0 to 1, since the conversion
 * to bytes clamps them.
 */
#include "Filters/FilterAssetMaker.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include <stb/stb_image_write.h>

namespace kelrender {
namespace {

constexpr int kSize = 256;

using Rgb = std::array<double, 3>;
// A colour from two coordinates in [0, 1] (a along the width, b along the height).
using Texel = std::function<Rgb(double a, double b)>;

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
// Eases from 0 at e0 to 1 at e1 with a flat slope at both ends; a quarter of the way gives
// 0.15625. The edges must differ, because their distance is the divisor.
double Smooth(double e0, double e1, double x) {
    const double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

enum class Kind {
    kCurve,        // value along u; identity: the u coordinate
    kMapSecond,    // channel value is the second coordinate; identity: v
    kMapFirst,     // channel value is the first coordinate; identity: u
    kTexture,      // placed over the picture; identity: mid grey
    kColourTable,  // 512 x 512, 8 x 8 tiles
};

struct Recipe {
    Kind kind;
    Texel texel;
};

// A tone curve: gamma, then an S of strength k, then the range lo..hi.
double Tone(double x, double gamma, double k, double lo, double hi) {
    const double t = std::pow(Clamp01(x), gamma);
    // The S leaves 0, 0.5 and 1 in place. With k = 0.4, 0.25 drops to 0.2125 and 0.75 rises to
    // 0.7875; a negative k flattens the middle instead.
    const double s = t - k * t * (1.0 - t) * (1.0 - 2.0 * t);
    return lo + (hi - lo) * Clamp01(s);
}

Texel Curve(Rgb gamma, double k, Rgb lo, Rgb hi) {
    // Captured by value, because the closure lives on in the static recipe table after the
    // arguments are gone. The second coordinate is ignored, which makes all rows alike.
    return [=](double a, double) {
        return Rgb{Tone(a, gamma[0], k, lo[0], hi[0]), Tone(a, gamma[1], k, lo[1], hi[1]),
                   Tone(a, gamma[2], k, lo[2], hi[2])};
    };
}

// Darkens towards the corners (a: squared distance from the centre, 0 to 2).
Texel Vignette(double strength, Rgb tint) {
    return [=](double d, double c) {
        // Up to d = 0.35 the weight is 0 and c passes unchanged. The tint scales the darkening and
        // not the colour, so {0.8, 1.0, 1.2} takes most from blue and leaves the edges warm.
        const double w = strength * Smooth(0.35, 2.0, d);
        return Rgb{c * (1.0 - w * tint[0]), c * (1.0 - w * tint[1]), c * (1.0 - w * tint[2])};
    };
}

// Overlay of base c (second coordinate) by the layer a (first).
Rgb Overlay(double a, double c) {
    // A layer of 0.5 returns c in both branches, and the branches meet at c = 0.5 with the value
    // a. For a = 0.8, c = 0.25 gives 0.4 and c = 0.75 gives 0.9.
    const double v = c < 0.5 ? 2.0 * a * c : 1.0 - 2.0 * (1.0 - a) * (1.0 - c);
    return Rgb{v, v, v};
}

// Soft light of base c by the layer a.
Rgb SoftLight(double a, double c) {
    // A layer of 0.5 cancels the square and returns c. At c = 0.5, a = 0 gives 0.25 and a = 1
    // gives 0.75.
    const double v = (1.0 - 2.0 * a) * c * c + 2.0 * a * c;
    return Rgb{v, v, v};
}

// Tints by luma l (first coordinate) towards a colour, keeping c (second).
Texel Gradient(Rgb dark, Rgb light, double amount) {
    return [=](double l, double c) {
        Rgb out;
        // Moves c by the given share towards the point at l between dark and light. With dark
        // 0.25, light 1.0, amount 0.2 and l = c = 0.5, the target is 0.625 and the result 0.525.
        for (int k = 0; k < 3; ++k) out[k] = c + amount * ((dark[k] + (light[k] - dark[k]) * l) - c);
        return out;
    };
}

// A gentle radial glow with a soft ripple, placed over the picture.
Texel Glow(double centre, double edge, Rgb tint, double ripple) {
    return [=](double u, double v) {
        const double du = u - 0.5;
        const double dv = v - 0.5;
        // Dividing by half the diagonal of the unit square puts the corners at a radius of about
        // 1, where the edge brightness is reached.
        const double r = std::sqrt(du * du + dv * dv) / 0.7071;
        // The product of sines makes three waves across and two down, and shifts the brightness by
        // at most the ripple amount either way.
        const double base = centre + (edge - centre) * Smooth(0.0, 1.0, r) +
                            ripple * std::sin(u * 6.2832 * 3.0) * std::sin(v * 6.2832 * 2.0);
        return Rgb{Clamp01(base * tint[0]), Clamp01(base * tint[1]), Clamp01(base * tint[2])};
    };
}

// Rose wash: lifted, rose-tinted shadows and slightly muted colour.
Rgb RoseWash(double r, double g, double b) {
    // The weights add up to 1, so a grey has l equal to its channels and the muting below leaves
    // it alone.
    const double l = 0.299 * r + 0.587 * g + 0.114 * b;
    const Rgb muted{l + 0.85 * (r - l), l + 0.85 * (g - l), l + 0.85 * (b - l)};
    // Black becomes (0.06, 0.02, 0.05) and white (1.0, 0.92, 0.97), with red clamped from 1.02.
    return Rgb{Clamp01(0.06 + 0.96 * muted[0]), Clamp01(0.02 + 0.90 * muted[1]), Clamp01(0.05 + 0.92 * muted[2])};
}

const std::map<std::string, Recipe>& Recipes() {
    // Built once, on the first call, and shared from then on. The map is sorted by name, which
    // also fixes the order of Names() and of the files written.
    static const std::map<std::string, Recipe> recipes = {
        // Curves.
        {"amaroMap.png", {Kind::kCurve, Curve({0.9, 0.92, 1.0}, 0.25, {0.05, 0.03, 0.08}, {1.0, 0.98, 0.92})}},
        {"riseMap.png", {Kind::kCurve, Curve({0.85, 0.9, 0.95}, 0.1, {0.08, 0.06, 0.04}, {1.0, 0.97, 0.9})}},
        {"hudsonMap.png", {Kind::kCurve, Curve({1.0, 0.95, 0.85}, 0.3, {0.02, 0.04, 0.1}, {0.92, 0.98, 1.0})}},
        {"sierraMap.png", {Kind::kCurve, Curve({0.95, 1.0, 1.05}, -0.2, {0.1, 0.08, 0.06}, {0.96, 0.92, 0.86})}},
        {"1977map.png", {Kind::kCurve, Curve({0.85, 0.95, 1.0}, 0.15, {0.12, 0.04, 0.08}, {1.0, 0.94, 0.92})}},
        {"nashvilleMap.png", {Kind::kCurve, Curve({0.9, 0.95, 1.1}, 0.2, {0.06, 0.03, 0.22}, {1.0, 0.94, 0.82})}},
        {"inkwellMap.png", {Kind::kCurve, Curve({1.1, 1.1, 1.1}, 0.35, {0.04, 0.04, 0.04}, {0.96, 0.96, 0.96})}},
        {"frostMap.png", {Kind::kCurve, Curve({1.05, 1.0, 0.9}, 0.1, {0.04, 0.06, 0.1}, {0.9, 0.96, 1.0})}},
        {"lomoMap.png", {Kind::kCurve, Curve({0.9, 0.9, 1.1}, 0.45, {0.0, 0.0, 0.05}, {1.0, 1.0, 0.9})}},
        {"waldenMap.png", {Kind::kCurve, Curve({0.85, 0.9, 1.05}, 0.05, {0.1, 0.08, 0.12}, {1.0, 1.0, 0.85})}},
        {"xproMap.png", {Kind::kCurve, Curve({0.9, 1.0, 1.15}, 0.5, {0.0, 0.02, 0.15}, {1.0, 1.0, 0.85})}},
        {"sutroCurves.png", {Kind::kCurve, Curve({1.05, 1.0, 1.1}, 0.3, {0.04, 0.02, 0.06}, {0.95, 0.9, 0.9})}},
        {"hefeMap.png", {Kind::kCurve, Curve({1.0, 1.05, 1.1}, 0.35, {0.03, 0.02, 0.0}, {1.0, 0.95, 0.88})}},
        {"valenciaMap.png", {Kind::kCurve, Curve({0.9, 0.95, 1.0}, 0.05, {0.08, 0.05, 0.06}, {1.0, 0.97, 0.9})}},
        {"toasterCurves.png", {Kind::kCurve, Curve({0.9, 1.0, 1.1}, 0.2, {0.1, 0.04, 0.02}, {1.0, 0.95, 0.85})}},
        {"toasterColorShift.png", {Kind::kCurve, Curve({0.95, 1.0, 1.05}, 0.0, {0.04, 0.0, 0.0}, {1.0, 0.98, 0.95})}},
        {"earlyBirdCurves.png", {Kind::kCurve, Curve({0.9, 0.95, 1.05}, 0.15, {0.08, 0.05, 0.02}, {1.0, 0.96, 0.88})}},
        {"earlybirdOverlayMap.png", {Kind::kCurve, Curve({1.0, 1.0, 1.0}, 0.3, {0.1, 0.07, 0.04}, {0.98, 0.94, 0.86})}},
        {"brannanProcess.png", {Kind::kCurve, Curve({0.95, 1.0, 1.1}, 0.25, {0.06, 0.04, 0.02}, {1.0, 0.97, 0.9})}},
        {"brannanBlowout.png", {Kind::kCurve, Curve({0.8, 0.8, 0.85}, 0.0, {0.1, 0.1, 0.08}, {1.0, 1.0, 1.0})}},
        {"brannanContrast.png", {Kind::kCurve, Curve({1.0, 1.0, 1.0}, 0.4, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0})}},
        {"brannanLuma.png", {Kind::kCurve, Curve({1.0, 1.0, 1.0}, 0.2, {0.02, 0.02, 0.02}, {0.98, 0.98, 0.98})}},
        {"brannanScreen.png", {Kind::kCurve, Curve({0.9, 0.92, 0.95}, 0.0, {0.05, 0.04, 0.03}, {1.0, 1.0, 1.0})}},
        // Maps read as (something, channel).
        {"vignetteMap.png", {Kind::kMapSecond, Vignette(0.55, {1.0, 1.0, 1.0})}},
        {"toasterOverlayMapWarm.png", {Kind::kMapSecond, Vignette(0.45, {0.8, 1.0, 1.2})}},
        {"overlayMap.png", {Kind::kMapSecond, Overlay}},
        {"softLight.png", {Kind::kMapSecond, SoftLight}},
        {"hefeSoftLight.png", {Kind::kMapSecond, SoftLight}},
        {"toasterSoftLight.png", {Kind::kMapSecond, SoftLight}},
        {"valenciaGradientMap.png", {Kind::kMapSecond, Gradient({0.25, 0.12, 0.2}, {1.0, 0.95, 0.8}, 0.2)}},
        {"hefeGradientMap.png", {Kind::kMapSecond, Gradient({0.2, 0.1, 0.05}, {1.0, 0.9, 0.75}, 0.2)}},
        // Maps read as (channel, blue before the vignette).
        {"earlybirdBlowout.png",
         {Kind::kMapFirst, [](double c, double b) {
              // The lift vanishes at c = 0 and c = 1, so the ends stay put. It peaks at c = 0.5,
              // adding 0.027 for b = 0 and 0.045 for b = 1.
              const double v = Clamp01(c + 0.18 * (1.0 - c) * c * (0.6 + 0.4 * b));
              return Rgb{v, v, v};
          }}},
        {"earlybirdMap.png",
         {Kind::kMapFirst, [](double c, double b) {
              return Rgb{Clamp01(0.04 + 0.96 * c), Clamp01(0.02 + 0.94 * c + 0.02 * b), Clamp01(0.9 * c + 0.06 * b)};
          }}},
        // Textures placed over the picture.
        {"blackboard1024.png", {Kind::kTexture, Glow(0.55, 0.4, {1.0, 1.0, 1.0}, 0.03)}},
        {"hudsonBackground.png", {Kind::kTexture, Glow(0.62, 0.45, {1.0, 1.0, 1.05}, 0.02)}},
        {"sierraVignette.png", {Kind::kTexture, Glow(0.6, 0.3, {1.05, 1.0, 0.95}, 0.0)}},
        {"hefeMetal.png", {Kind::kTexture, Glow(0.5, 0.42, {1.05, 1.0, 0.9}, 0.04)}},
        {"sutroMetal.png", {Kind::kTexture, Glow(0.52, 0.4, {1.0, 0.95, 1.0}, 0.04)}},
        {"toasterMetal.png", {Kind::kTexture, Glow(0.56, 0.44, {1.1, 1.0, 0.9}, 0.03)}},
        // Colour table.
        {"lookup_rose_wash.png", {Kind::kColourTable, nullptr}},
    };
    return recipes;
}

// Rounds to the nearest level: truncating could drop x / 255.0 to the level below after the
// multiplication. 0.5 becomes 128.
uint8_t Level(double v) { return uint8_t(std::lround(Clamp01(v) * 255.0)); }

FilterAssetImage ColourTable(bool identity) {
    FilterAssetImage image{512, 512, std::vector<uint8_t>(512 * 512 * 4)};
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Tiles are 64 texels wide and counted row by row, one for each of 64 blue steps.
            // Texel (130, 70) is in tile column 2 of row 1, so blue is 10, red 2 and green 6, each
            // out of 63.
            const int blue = (y / 64) * 8 + x / 64;
            // Dividing by 63 and not 64 lets the last texel of a tile reach exactly 1.
            const double r = (x % 64) / 63.0;
            const double g = (y % 64) / 63.0;
            const double b = blue / 63.0;
            const Rgb c = identity ? Rgb{r, g, b} : RoseWash(r, g, b);
            uint8_t* p = &image.rgba[(size_t(y) * 512 + size_t(x)) * 4];
            p[0] = Level(c[0]);
            p[1] = Level(c[1]);
            p[2] = Level(c[2]);
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace

const std::vector<std::string>& FilterAssetMaker::Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& entry : Recipes()) n.push_back(entry.first);
        return n;
    }();
    return names;
}

FilterAssetImage FilterAssetMaker::Make(const std::string& name, bool identity) {
    const auto it = Recipes().find(name);
    // An unknown name yields zero width and height and no texels, so callers can tell it by its
    // size.
    if (it == Recipes().end()) return FilterAssetImage();
    const Recipe& recipe = it->second;
    // Must come before the loop: this recipe's function is empty, and calling it would throw.
    if (recipe.kind == Kind::kColourTable) return ColourTable(identity);
    // Curves don't vary by row, so three identical rows are enough; the other kinds need the full
    // height for their second coordinate.
    const int height = recipe.kind == Kind::kCurve ? 3 : kSize;
    FilterAssetImage image{kSize, height, std::vector<uint8_t>(size_t(kSize) * size_t(height) * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Level x at texel x: a curve read at c lands within half a level of its texel.
            const double a = x / 255.0;
            const double b = y / 255.0;
            Rgb c;
            if (!identity) {
                c = recipe.texel(a, b);
            } else if (recipe.kind == Kind::kCurve || recipe.kind == Kind::kMapFirst) {
                c = Rgb{a, a, a};
            } else if (recipe.kind == Kind::kMapSecond) {
                c = Rgb{y / 255.0, y / 255.0, y / 255.0};
            } else {
                c = Rgb{0.5, 0.5, 0.5};
            }
            // Rows are packed without padding at four bytes a texel, which the stride given to the
            // PNG writer in WriteAll() relies on.
            uint8_t* p = &image.rgba[(size_t(y) * kSize + size_t(x)) * 4];
            p[0] = Level(c[0]);
            p[1] = Level(c[1]);
            p[2] = Level(c[2]);
            p[3] = 255;
        }
    }
    return image;
}

bool FilterAssetMaker::WriteAll(const std::string& folder, bool identity) {
    // An existing folder is accepted, so the set can be written again over an earlier one. Only
    // the last path component is created; a missing parent ends in the error branch.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    for (const std::string& name : Names()) {
        const FilterAssetImage image = Make(name, identity);
        const std::string path = folder + "/" + name;
        // The writer returns 0 on failure. The loop stops at the first one, and files already
        // written stay in the folder.
        if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace kelrender
