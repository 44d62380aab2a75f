#include "Renderer/CpuFisheyeStitcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

#include <immintrin.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "Media/TextureLoader/RgbaConvertingTextureLoader.h"
#include "Media/TextureReader/OryolTextureReader.h"

namespace kelrender {
namespace {

using Vertex = DynamicVertexDoubleFisheyeStitchObject::Vertex;

// Bands of output rows stitched on threads of their own; more bands than cores, since the seam's
// bands cost more than the others. A band goes in blocks of a few rows by a few dozen columns,
// whose texels of the source stay in the cache from row to row.
constexpr int kStitchBands = 48;
constexpr int kBlockRows = 8;
constexpr int kBlockColumns = 64;
constexpr int kConvertBands = 16;

// To the nearest integer, ties to even, as lrint does in the default rounding mode.
inline int32_t Nearest(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

// a + (((b - a) * w + 128) >> 8) for each byte of two RGBA texels, w in 0 .. 255, two channels at
// a time: the rasterizer's 8-bit filter step, rounded back to 8 bits after each lerp.
inline uint32_t Lerp8(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t half = 0x00800080u;
    const uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w + half) >> 8) & 0x00FF00FFu;
    const uint32_t ga = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w + half) & 0xFF00FF00u;
    return rb | ga;
}

// A texture coordinate in 1/256 texel steps from the first texel's centre, rounded as the
// rasterizer rounds it; far outside the picture every point clamps to its edge alike.
inline int32_t Fixed(float coord, float size) {
    const float c = coord > -4.0f ? (coord < 5.0f ? coord : 5.0f) : -4.0f;  // NaN goes to -4 too
    return Nearest(c * size * 256.0f) - 128;
}

inline uint32_t Weight(int32_t fixed) { return uint32_t(fixed) & 255u; }

struct Picture {
    const uint32_t* texels;
    int width;
    int height;
    float fw;
    float fh;
};

// A linear sample with clamped edges.
inline uint32_t Sample(const Picture& p, float s, float t) {
    const int32_t fs = Fixed(s, p.fw);
    const int32_t ft = Fixed(t, p.fh);
    const int x0 = std::min(std::max(fs >> 8, 0), p.width - 1);
    const int x1 = std::min(std::max((fs >> 8) + 1, 0), p.width - 1);
    const int y0 = std::min(std::max(ft >> 8, 0), p.height - 1);
    const int y1 = std::min(std::max((ft >> 8) + 1, 0), p.height - 1);
    const uint32_t wx = Weight(fs);
    const uint32_t* r0 = p.texels + ptrdiff_t(y0) * p.width;
    const uint32_t* r1 = p.texels + ptrdiff_t(y1) * p.width;
    return Lerp8(Lerp8(r0[x0], r0[x1], wx), Lerp8(r1[x0], r1[x1], wx), Weight(ft));
}

#define VEL_AVX2 __attribute__((target("avx2")))

// Lerp8 for eight texel pairs, in 16-bit halves: each half holds one channel times a weight.
VEL_AVX2 inline __m256i Lerp8x8(__m256i a, __m256i b, __m256i w) {
    const __m256i pairs = _mm256_set1_epi32(0x00FF00FF);
    const __m256i rounding = _mm256_set1_epi32(0x00800080);
    const __m256i both = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(256), both);
    const __m256i rb =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, pairs), rest),
                                                            _mm256_mullo_epi16(_mm256_and_si256(b, pairs), both)),
                                           rounding),
                          8);
    const __m256i ga =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(a, 8), pairs), rest),
                                          _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(b, 8), pairs), both)),
                         rounding);
    return _mm256_or_si256(_mm256_and_si256(rb, pairs), _mm256_andnot_si256(pairs, ga));
}

VEL_AVX2 inline __m256i ClampTo(__m256i v, __m256i last) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), last);
}

// Sample for n points, eight at a time with AVX2 gathers where the processor has them: the same
// integer steps, so the same texels.
VEL_AVX2 void SampleRunAvx2(const Picture& p, const float* s, const float* t, int n, uint32_t* out) {
    const __m256 low = _mm256_set1_ps(-4.0f);
    const __m256 high = _mm256_set1_ps(5.0f);
    const __m256 fw = _mm256_set1_ps(p.fw);
    const __m256 fh = _mm256_set1_ps(p.fh);
    const __m256 steps = _mm256_set1_ps(256.0f);
    const __m256i half = _mm256_set1_epi32(128);
    const __m256i lastX = _mm256_set1_epi32(p.width - 1);
    const __m256i lastY = _mm256_set1_epi32(p.height - 1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i width = _mm256_set1_epi32(p.width);
    const auto* texels = reinterpret_cast<const int*>(p.texels);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        if (i + 24 <= n) {
            for (int j = i + 16; j < i + 24; j += 2) {
                const int px = std::min(std::max(int(s[j] * p.fw), 0), p.width - 1);
                const int py = std::min(std::max(int(t[j] * p.fh), 0), p.height - 1);
                _mm_prefetch(reinterpret_cast<const char*>(p.texels + ptrdiff_t(py) * p.width + px), _MM_HINT_T0);
                _mm_prefetch(
                    reinterpret_cast<const char*>(p.texels + ptrdiff_t(std::min(py + 1, p.height - 1)) * p.width + px),
                    _MM_HINT_T0);
            }
        }
        // max takes its second operand for a NaN, as the scalar clamp sends NaN to -4.
        const __m256 sc = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(s + i), low), high);
        const __m256 tc = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(t + i), low), high);
        const __m256i fs = _mm256_sub_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(sc, fw), steps)), half);
        const __m256i ft = _mm256_sub_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(tc, fh), steps)), half);
        const __m256i ix = _mm256_srai_epi32(fs, 8);
        const __m256i iy = _mm256_srai_epi32(ft, 8);
        const __m256i x0 = ClampTo(ix, lastX);
        const __m256i x1 = ClampTo(_mm256_add_epi32(ix, one), lastX);
        const __m256i r0 = _mm256_mullo_epi32(ClampTo(iy, lastY), width);
        const __m256i r1 = _mm256_mullo_epi32(ClampTo(_mm256_add_epi32(iy, one), lastY), width);
        const __m256i t00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, x0), 4);
        const __m256i t01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, x1), 4);
        const __m256i t10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, x0), 4);
        const __m256i t11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, x1), 4);
        const __m256i wx = _mm256_and_si256(fs, byte);
        const __m256i wy = _mm256_and_si256(ft, byte);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            Lerp8x8(Lerp8x8(t00, t01, wx), Lerp8x8(t10, t11, wx), wy));
    }
    for (; i < n; ++i) out[i] = Sample(p, s[i], t[i]);
}

void SampleRun(const Picture& p, const float* s, const float* t, int n, uint32_t* out) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        SampleRunAvx2(p, s, t, n, out);
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = Sample(p, s[i], t[i]);
}

// The seam program's blend: the band's angle in degrees, its taper below the horizon, and the
// squared tangent of the angle from the lens axis beyond which a direction lies outside the
// untapered band (a little inside its edge), where the weight is 1 or 0 whatever the taper.
struct SeamBand {
    float blend = 0.0f;
    bool taper = false;
    float saturatedTan2 = 0.0f;
};

// The interpolated attributes of seam pixels, one array each.
struct SeamPoints {
    std::vector<float> dx, dy, dz, alpha;
    void Clear() {
        dx.clear();
        dy.clear();
        dz.clear();
        alpha.clear();
    }
};

// The seam program's weight of lens 0 at the interpolated direction p and weight alpha.
float BlendWeight(float px, float py, float pz, float alpha, const SeamBand& band) {
    if (alpha == 1.0f || alpha == 0.0f) return alpha;
    const float r2 = px * px + py * py;
    if (r2 < pz * pz * band.saturatedTan2) return pz < 0.0f ? 1.0f : 0.0f;
    float beta = band.blend;
    if (band.taper && py < 0.0f) {
        const float y2 = py * py;
        beta = std::min(std::max((1.0f - y2 * y2) * band.blend, 5.0f), band.blend);
    }
    const float psi = std::atan2(std::sqrt(r2), -pz) * 57.2957795f;
    const float w = std::min(std::max(((90.0f - psi) + beta / 2.0f) / beta, 0.0f), 1.0f);
    if (w == 0.0f || w == 1.0f) return w;
    return w <= 0.5f ? 0.5f * std::pow(2.0f * w, 5.2f) : 1.0f - 0.5f * std::pow(2.0f * (1.0f - w), 5.2f);
}

// atan2(y, x) for y >= 0, to a few units in the last place (a rational reduction and an odd
// polynomial).
VEL_AVX2 inline __m256 Atan2Avx2(__m256 y, __m256 x) {
    const __m256 ax = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x);
    const __m256 num = _mm256_min_ps(y, ax);
    const __m256 den = _mm256_max_ps(y, ax);
    const __m256 nonzero = _mm256_cmp_ps(den, _mm256_setzero_ps(), _CMP_GT_OQ);
    __m256 t = _mm256_and_ps(_mm256_div_ps(num, den), nonzero);
    const __m256 big = _mm256_cmp_ps(t, _mm256_set1_ps(0.41421356f), _CMP_GT_OQ);
    const __m256 one = _mm256_set1_ps(1.0f);
    t = _mm256_blendv_ps(t, _mm256_div_ps(_mm256_sub_ps(t, one), _mm256_add_ps(t, one)), big);
    const __m256 z = _mm256_mul_ps(t, t);
    __m256 p = _mm256_set1_ps(8.05374449538e-2f);
    p = _mm256_sub_ps(_mm256_mul_ps(p, z), _mm256_set1_ps(1.38776856032e-1f));
    p = _mm256_add_ps(_mm256_mul_ps(p, z), _mm256_set1_ps(1.99777106478e-1f));
    p = _mm256_sub_ps(_mm256_mul_ps(p, z), _mm256_set1_ps(3.33329491539e-1f));
    p = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(p, z), t), t);
    __m256 a = _mm256_add_ps(p, _mm256_and_ps(big, _mm256_set1_ps(0.78539816f)));
    a = _mm256_blendv_ps(a, _mm256_sub_ps(_mm256_set1_ps(1.57079633f), a), _mm256_cmp_ps(y, ax, _CMP_GT_OQ));
    return _mm256_blendv_ps(a, _mm256_sub_ps(_mm256_set1_ps(3.14159265f), a),
                            _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ));
}

// b to the power 5.2 for b in (0, 1]: exp(5.2 ln b), each to a few units in the last place.
VEL_AVX2 inline __m256 Pow52Avx2(__m256 b) {
    const __m256i bits = _mm256_castps_si256(b);
    __m256 e = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127)));
    __m256 m = _mm256_castsi256_ps(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F800000)));
    const __m256 high = _mm256_cmp_ps(m, _mm256_set1_ps(1.41421356f), _CMP_GT_OQ);
    m = _mm256_blendv_ps(m, _mm256_mul_ps(m, _mm256_set1_ps(0.5f)), high);
    e = _mm256_add_ps(e, _mm256_and_ps(high, _mm256_set1_ps(1.0f)));
    const __m256 x = _mm256_sub_ps(m, _mm256_set1_ps(1.0f));
    const __m256 z = _mm256_mul_ps(x, x);
    __m256 p = _mm256_set1_ps(7.0376836292e-2f);
    const float terms[] = {-1.1514610310e-1f, 1.1676998740e-1f, -1.2420140846e-1f, 1.4249322787e-1f,
                           -1.6668057665e-1f, 2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f};
    for (float term : terms) p = _mm256_add_ps(_mm256_mul_ps(p, x), _mm256_set1_ps(term));
    __m256 y = _mm256_mul_ps(_mm256_mul_ps(x, z), p);
    y = _mm256_add_ps(y, _mm256_mul_ps(e, _mm256_set1_ps(-2.12194440e-4f)));
    y = _mm256_sub_ps(y, _mm256_mul_ps(z, _mm256_set1_ps(0.5f)));
    const __m256 ln = _mm256_add_ps(_mm256_add_ps(x, y), _mm256_mul_ps(e, _mm256_set1_ps(0.693359375f)));
    // exp of 5.2 ln b, which is at most 0; far below, the power is 0 to a float's precision.
    const __m256 v = _mm256_max_ps(_mm256_mul_ps(ln, _mm256_set1_ps(5.2f)), _mm256_set1_ps(-87.0f));
    const __m256 n =
        _mm256_floor_ps(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(1.44269504f)), _mm256_set1_ps(0.5f)));
    __m256 r = _mm256_sub_ps(v, _mm256_mul_ps(n, _mm256_set1_ps(0.693359375f)));
    r = _mm256_sub_ps(r, _mm256_mul_ps(n, _mm256_set1_ps(-2.12194440e-4f)));
    __m256 q = _mm256_set1_ps(1.9875691500e-4f);
    const float exps[] = {1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};
    for (float term : exps) q = _mm256_add_ps(_mm256_mul_ps(q, r), _mm256_set1_ps(term));
    const __m256 rr = _mm256_mul_ps(r, r);
    const __m256 ex = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(q, rr), r), _mm256_set1_ps(1.0f));
    const __m256i scale = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(ex, _mm256_castsi256_ps(scale));
}

// BlendWeight for n points, eight at a time.
VEL_AVX2 void BlendWeightsAvx2(const SeamPoints& points, int n, const SeamBand& band, float* w) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 blend = _mm256_set1_ps(band.blend);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 px = _mm256_loadu_ps(points.dx.data() + i);
        const __m256 py = _mm256_loadu_ps(points.dy.data() + i);
        const __m256 pz = _mm256_loadu_ps(points.dz.data() + i);
        const __m256 alpha = _mm256_loadu_ps(points.alpha.data() + i);
        const __m256 r2 = _mm256_add_ps(_mm256_mul_ps(px, px), _mm256_mul_ps(py, py));
        __m256 beta = blend;
        if (band.taper) {
            const __m256 y2 = _mm256_mul_ps(py, py);
            const __m256 tapered = _mm256_min_ps(
                _mm256_max_ps(_mm256_mul_ps(_mm256_sub_ps(one, _mm256_mul_ps(y2, y2)), blend), _mm256_set1_ps(5.0f)),
                blend);
            beta = _mm256_blendv_ps(blend, tapered, _mm256_cmp_ps(py, zero, _CMP_LT_OQ));
        }
        const __m256 psi =
            _mm256_mul_ps(Atan2Avx2(_mm256_sqrt_ps(r2), _mm256_sub_ps(zero, pz)), _mm256_set1_ps(57.2957795f));
        const __m256 ramp =
            _mm256_div_ps(_mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(90.0f), psi), _mm256_mul_ps(beta, half)), beta);
        const __m256 wl = _mm256_min_ps(_mm256_max_ps(ramp, zero), one);
        const __m256 lower = _mm256_cmp_ps(wl, half, _CMP_LE_OQ);
        const __m256 b = _mm256_blendv_ps(_mm256_mul_ps(_mm256_sub_ps(one, wl), _mm256_set1_ps(2.0f)),
                                          _mm256_mul_ps(wl, _mm256_set1_ps(2.0f)), lower);
        const __m256 pb = _mm256_and_ps(Pow52Avx2(b), _mm256_cmp_ps(b, zero, _CMP_GT_OQ));
        const __m256 curve =
            _mm256_blendv_ps(_mm256_sub_ps(one, _mm256_mul_ps(half, pb)), _mm256_mul_ps(half, pb), lower);
        const __m256 ends = _mm256_or_ps(_mm256_cmp_ps(wl, zero, _CMP_EQ_OQ), _mm256_cmp_ps(wl, one, _CMP_EQ_OQ));
        __m256 out = _mm256_blendv_ps(curve, wl, ends);
        const __m256 saturated =
            _mm256_cmp_ps(r2, _mm256_mul_ps(_mm256_mul_ps(pz, pz), _mm256_set1_ps(band.saturatedTan2)), _CMP_LT_OQ);
        out = _mm256_blendv_ps(out, _mm256_and_ps(_mm256_cmp_ps(pz, zero, _CMP_LT_OQ), one), saturated);
        const __m256 fixedAlpha =
            _mm256_or_ps(_mm256_cmp_ps(alpha, zero, _CMP_EQ_OQ), _mm256_cmp_ps(alpha, one, _CMP_EQ_OQ));
        _mm256_storeu_ps(w + i, _mm256_blendv_ps(out, alpha, fixedAlpha));
    }
    for (; i < n; ++i) {
        w[i] = BlendWeight(points.dx[size_t(i)], points.dy[size_t(i)], points.dz[size_t(i)], points.alpha[size_t(i)],
                           band);
    }
}

void BlendWeights(const SeamPoints& points, int n, const SeamBand& band, float* w) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        BlendWeightsAvx2(points, n, band, w);
        return;
    }
    for (int i = 0; i < n; ++i) {
        w[i] = BlendWeight(points.dx[size_t(i)], points.dy[size_t(i)], points.dz[size_t(i)], points.alpha[size_t(i)],
                           band);
    }
}

inline uint32_t Channel(uint32_t c, int k) { return (c >> (8 * k)) & 255u; }

// lens 1 + w (lens 0 - lens 1) per channel in floats, written into 8 bits to the nearest level.
uint32_t Mix(uint32_t lens1, uint32_t lens0, float w) {
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        const float a = float(Channel(lens1, k)) * (1.0f / 255.0f);
        const float b = float(Channel(lens0, k)) * (1.0f / 255.0f);
        const float v = std::min(std::max(a + w * (b - a), 0.0f), 1.0f);
        out |= uint32_t(Nearest(v * 255.0f)) << (8 * k);
    }
    return out;
}

// Mix for n pixels, lens 0's texels replaced by the mixes; the same steps eight at a time.
VEL_AVX2 void MixRunAvx2(const uint32_t* lens1, uint32_t* lens0, const float* w, int n) {
    const __m256 inv = _mm256_set1_ps(1.0f / 255.0f);
    const __m256 levels = _mm256_set1_ps(255.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i byte = _mm256_set1_epi32(255);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lens1 + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lens0 + i));
        const __m256 weight = _mm256_loadu_ps(w + i);
        __m256i out = _mm256_set1_epi32(int32_t(0xFF000000u));
        for (int k = 0; k < 3; ++k) {
            const __m256 ca =
                _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(a, 8 * k), byte)), inv);
            const __m256 cb =
                _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(b, 8 * k), byte)), inv);
            const __m256 v = _mm256_min_ps(
                _mm256_max_ps(_mm256_add_ps(ca, _mm256_mul_ps(weight, _mm256_sub_ps(cb, ca))), zero), one);
            out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(v, levels)), 8 * k));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lens0 + i), out);
    }
    for (; i < n; ++i) lens0[i] = Mix(lens1[i], lens0[i], w[i]);
}

void MixRun(const uint32_t* lens1, uint32_t* lens0, const float* w, int n) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        MixRunAvx2(lens1, lens0, w, n);
        return;
    }
    for (int i = 0; i < n; ++i) lens0[i] = Mix(lens1[i], lens0[i], w[i]);
}

// The attributes of one row of one cell as functions of the column fraction: at + fraction * step,
// one set for each of the cell's triangles.
struct Varyings {
    glm::vec2 t0;
    glm::vec2 t1;
    glm::vec3 dir;
    float alpha;
};

Varyings Sub(const Vertex& a, const Vertex& b) {
    return {a.texcoord0 - b.texcoord0, a.texcoord1 - b.texcoord1, glm::vec3(a.direction - b.direction),
            a.alpha - b.alpha};
}

Varyings Along(const Vertex& base, float f, const Varyings& d) {
    return {base.texcoord0 + f * d.t0, base.texcoord1 + f * d.t1, glm::vec3(base.direction) + f * d.dir,
            base.alpha + f * d.alpha};
}

inline Varyings At(const Varyings& base, float f, const Varyings& d) {
    return {base.t0 + f * d.t0, base.t1 + f * d.t1, base.dir + f * d.dir, base.alpha + f * d.alpha};
}

// A band's buffers for the points of one block row: each pixel's lens point (lens 0's in the seam
// cells), and for the pixels of the seam cells their lens 1 point, attributes and weight.
struct RowScratch {
    std::vector<float> s;
    std::vector<float> t;
    std::vector<int> seamAt;
    std::vector<float> seamS;
    std::vector<float> seamT;
    SeamPoints seam;
    std::vector<float> weights;
    std::vector<uint32_t> lens0;
    std::vector<uint32_t> lens1;
};

class RowStitch {
public:
    RowStitch(const CpuStitchGrid& grid, const Picture& picture, int width, int height)
        : grid_(grid), picture_(picture), height_(height), mirror_(grid.fsParams.x > 0.0f) {
        band_.blend = grid.fsParams.z;
        band_.taper = grid.fsParams.y > 0.0f;
        if (band_.blend > 0.0f && band_.blend < 180.0f) {
            const float edge = std::tan((90.0f - band_.blend / 2.0f) * 0.0174532925f);
            band_.saturatedTan2 = edge * edge * 0.999f;
        }
        // The column of the grid and the fraction across it of every pixel centre, and where each
        // column's pixels start.
        const float scale = float(grid.columns) / float(width);
        cellOf_.resize(size_t(width));
        fxOf_.resize(size_t(width));
        for (int x = 0; x < width; ++x) {
            const float gx = (float(x) + 0.5f) * scale;
            cellOf_[size_t(x)] = std::min(int(gx), grid.columns - 1);
            fxOf_[size_t(x)] = gx - float(cellOf_[size_t(x)]);
        }
    }

    // Columns x0 .. x1 of picture row r, top row first, as RGBA: the lens point of each pixel, then
    // the texels of all of them, then the mixes of the seam's pixels.
    void Row(int r, int x0, int x1, uint32_t* out, RowScratch& scratch) const {
        scratch.s.resize(size_t(x1 - x0));
        scratch.t.resize(size_t(x1 - x0));
        scratch.seamAt.clear();
        scratch.seamS.clear();
        scratch.seamT.clear();
        scratch.seam.Clear();
        Points(r, x0, x1, scratch);
        SampleRun(picture_, scratch.s.data(), scratch.t.data(), x1 - x0, out + x0);
        const int n = int(scratch.seamAt.size());
        if (n == 0) return;
        // Where the weight is 1 or 0 the mix gives that lens's texel back unchanged.
        scratch.weights.resize(size_t(n));
        BlendWeights(scratch.seam, n, band_, scratch.weights.data());
        scratch.lens1.resize(size_t(n));
        SampleRun(picture_, scratch.seamS.data(), scratch.seamT.data(), n, scratch.lens1.data());
        scratch.lens0.resize(size_t(n));
        for (int i = 0; i < n; ++i) scratch.lens0[size_t(i)] = out[scratch.seamAt[size_t(i)]];
        MixRun(scratch.lens1.data(), scratch.lens0.data(), scratch.weights.data(), n);
        for (int i = 0; i < n; ++i) out[scratch.seamAt[size_t(i)]] = scratch.lens0[size_t(i)];
    }

private:
    void Points(int r, int x0, int x1, RowScratch& scratch) const {
        // GL's rows count from the bottom; the grid's rows too.
        const float gy = (float(height_ - 1 - r) + 0.5f) * float(grid_.rows) / float(height_);
        const int i = std::min(std::max(int(gy), 0), grid_.rows - 1);
        const float fy = gy - float(i);
        const int across = grid_.columns + 1;
        float* s = scratch.s.data() - x0;
        float* t = scratch.t.data() - x0;
        const float* fxOf = fxOf_.data();
        for (int x = x0; x < x1;) {
            const int k = cellOf_[size_t(x)];
            int end = x + 1;
            while (end < x1 && cellOf_[size_t(end)] == k) ++end;
            const Vertex& v00 = grid_.vertices[size_t(i * across + k)];
            const Vertex& v10 = grid_.vertices[size_t(i * across + k + 1)];
            const Vertex& v01 = grid_.vertices[size_t((i + 1) * across + k)];
            const Vertex& v11 = grid_.vertices[size_t((i + 1) * across + k + 1)];
            // The cell's triangles share the diagonal from v00 to v11: A above it (fx >= fy), B below.
            const Varyings baseA = Along(v00, fy, Sub(v11, v10));
            const Varyings stepA = Sub(v10, v00);
            const Varyings baseB = Along(v00, fy, Sub(v01, v00));
            const Varyings stepB = Sub(v11, v01);
            const float alphas[4] = {v00.alpha, v10.alpha, v01.alpha, v11.alpha};
            if (std::all_of(alphas, alphas + 4, [](float a) { return a == 1.0f; })) {
                Run(x, end, fy, fxOf, baseA.t0, stepA.t0, baseB.t0, stepB.t0, mirror_, s, t);
            } else if (std::all_of(alphas, alphas + 4, [](float a) { return a == 0.0f; })) {
                Run(x, end, fy, fxOf, baseA.t1, stepA.t1, baseB.t1, stepB.t1, false, s, t);
            } else {
                SeamPoints& seam = scratch.seam;
                for (int p = x; p < end; ++p) {
                    const float fx = fxOf[p];
                    const bool upper = fx >= fy;
                    const Varyings v = At(upper ? baseA : baseB, fx, upper ? stepA : stepB);
                    const glm::vec2 point = Lens0(v.t0);
                    s[p] = point.x;
                    t[p] = point.y;
                    scratch.seamAt.push_back(p);
                    scratch.seamS.push_back(v.t1.x);
                    scratch.seamT.push_back(v.t1.y);
                    seam.dx.push_back(v.dir.x);
                    seam.dy.push_back(v.dir.y);
                    seam.dz.push_back(v.dir.z);
                    seam.alpha.push_back(v.alpha);
                }
            }
            x = end;
        }
    }

    // One lens's points across a run of one cell's pixels, mirrored for lens 0 where it asks.
    static void Run(int x0, int x1, float fy, const float* fxOf, glm::vec2 baseA, glm::vec2 stepA, glm::vec2 baseB,
                    glm::vec2 stepB, bool mirror, float* s, float* t) {
        for (int p = x0; p < x1; ++p) {
            const float fx = fxOf[p];
            const bool upper = fx >= fy;
            const float ps = upper ? baseA.x + fx * stepA.x : baseB.x + fx * stepB.x;
            s[p] = mirror ? 0.5f - ps : ps;
            t[p] = upper ? baseA.y + fx * stepA.y : baseB.y + fx * stepB.y;
        }
    }

    glm::vec2 Lens0(glm::vec2 c) const {
        if (mirror_) c.x = 0.5f - c.x;
        return c;
    }

    const CpuStitchGrid& grid_;
    const Picture& picture_;
    int height_;
    bool mirror_;
    SeamBand band_;
    std::vector<int> cellOf_;
    std::vector<float> fxOf_;
};

}  // namespace

struct CpuFisheyeStitcher::BandBuffers {
    std::vector<uint32_t> rows;
    RowScratch scratch;
};

CpuFisheyeStitcher::CpuFisheyeStitcher() = default;
CpuFisheyeStitcher::~CpuFisheyeStitcher() = default;

bool CpuFisheyeStitcher::TakesOutput(int format) {
    return format == AV_PIX_FMT_RGBA || format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_YUV420P ||
           format == AV_PIX_FMT_YUVJ420P;
}

bool CpuFisheyeStitcher::Stitch(const CpuStitchGrid& grid, const AVFrame& source, AVFrame& out) {
    if (grid.columns < 1 || grid.rows < 1 || grid.vertices.size() != size_t(grid.columns + 1) * size_t(grid.rows + 1) ||
        !RgbaConvertingTextureLoader::Converts(source) || !TakesOutput(out.format) || out.data[0] == nullptr ||
        out.width < 1 || out.height < 1) {
        return false;
    }
    const int sw = source.width;
    const int sh = source.height;
    rgba_.resize(size_t(sw) * size_t(sh));
    {
        const int bandRows = (sh + kConvertBands - 1) / kConvertBands;
        std::vector<std::future<void>> conversions;
        for (int r0 = 0; r0 < sh; r0 += bandRows) {
            const int rows = std::min(bandRows, sh - r0);
            uint8_t* dst = reinterpret_cast<uint8_t*>(rgba_.data() + size_t(r0) * size_t(sw));
            conversions.push_back(std::async(std::launch::async, [&source, r0, rows, dst, sw] {
                RgbaConvertingTextureLoader::ConvertRows(source, r0, rows, dst, 4 * sw);
            }));
        }
        for (auto& c : conversions) c.get();
    }
    const Picture picture{rgba_.data(), sw, sh, float(sw), float(sh)};
    const int w = out.width;
    const int h = out.height;
    const AVFrame* planar = nullptr;
    if (out.format == AV_PIX_FMT_NV12 && out.color_range == AVCOL_RANGE_JPEG) {
        if (!planar_ || planar_->width != w || planar_->height != h)
            planar_ = AllocVideoFrame(AV_PIX_FMT_YUV420P, w, h, 32);
        if (!planar_) return false;
        planar = planar_.get();
    }
    const RowStitch stitch(grid, picture, w, h);
    // Bands of whole chroma rows, each converted a block's rows at a time while they are in the cache.
    const int bandRows = ((h + kStitchBands - 1) / kStitchBands + 1) & ~1;
    std::vector<std::future<void>> bands;
    for (int r0 = 0, band = 0; r0 < h; r0 += bandRows, ++band) {
        const int r1 = std::min(h, r0 + bandRows);
        if (size_t(band) >= bands_.size()) bands_.push_back(std::make_unique<BandBuffers>());
        BandBuffers& buffers = *bands_[size_t(band)];
        buffers.rows.resize(size_t(kBlockRows) * size_t(w));
        bands.push_back(std::async(std::launch::async, [&stitch, &out, &buffers, planar, r0, r1, w] {
            std::vector<uint32_t>& rows = buffers.rows;
            RowScratch& scratch = buffers.scratch;
            for (int r = r0; r < r1; r += kBlockRows) {
                const int n = std::min(kBlockRows, r1 - r);
                for (int x = 0; x < w; x += kBlockColumns) {
                    const int x1 = std::min(w, x + kBlockColumns);
                    for (int j = 0; j < n; ++j) {
                        stitch.Row(r + j, x, x1, rows.data() + size_t(j) * size_t(w), scratch);
                    }
                }
                OryolTextureReader::ConvertBand(reinterpret_cast<const uint8_t*>(rows.data()), 4 * w, out, planar, r,
                                                n);
            }
        }));
    }
    for (auto& b : bands) b.get();
    return true;
}

}  // namespace kelrender
