#include "Renderer/CpuFisheyeStitcher.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "Media/TextureLoader/RgbaConvertingTextureLoader.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "Renderer/CpuStickerOverlay.h"
#include "Renderer/TexelFilter.h"
#include "knife/MachineBudget.h"
#include "knife/SimdDispatch.h"
#include "llog/llog.h"

#if VEL_SIMD_X86
#include <immintrin.h>
#endif

namespace kelrender {

using knife::SimdBody;
using knife::SimdDispatch;

namespace {

using Vertex = DynamicVertexDoubleFisheyeStitchObject::Vertex;

// Bands of output rows (as many as the machine's budget says) are stitched on threads of their
// own. A band goes in blocks of a few rows by a few dozen columns, whose texels of the source stay
// in the cache from row to row.
constexpr int kBlockRows = 8;
constexpr int kBlockColumns = 64;
static_assert(kBlockColumns % 8 == 0, "a row's seam pixels fill whole groups of eight within a block's width");
constexpr int kConvertBands = 16;

// To the nearest integer, ties to even, as lrint does in the default rounding mode; the x86 bodies
// take the one instruction that does it, which the portable lrint is a call for.
template <SimdBody B>
inline int32_t Nearest(float v) {
#if VEL_SIMD_X86
    if constexpr (B != SimdBody::kPortable) return _mm_cvtss_si32(_mm_set_ss(v));
#endif
    return int32_t(std::lrint(v));
}

// A texture coordinate held where its texel steps fit an int: far outside the picture every point
// clamps to its edge alike.
inline float Held(float coord) { return coord > -4.0f ? (coord < 5.0f ? coord : 5.0f) : -4.0f; }  // NaN: -4

// A texture coordinate in 1/256 texel steps from the first texel's centre, rounded as the
// rasterizer rounds it.
template <SimdBody B>
inline int32_t Fixed(float coord, float size) {
    return Nearest<B>(Held(coord) * size * 256.0f) - 128;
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
template <SimdBody B>
inline uint32_t Sample(const Picture& p, float s, float t) {
    const int32_t fs = Fixed<B>(s, p.fw);
    const int32_t ft = Fixed<B>(t, p.fh);
    const int x0 = std::min(std::max(fs >> 8, 0), p.width - 1);
    const int x1 = std::min(std::max((fs >> 8) + 1, 0), p.width - 1);
    const int y0 = std::min(std::max(ft >> 8, 0), p.height - 1);
    const int y1 = std::min(std::max((ft >> 8) + 1, 0), p.height - 1);
    const uint32_t wx = Weight(fs);
    const uint32_t* r0 = p.texels + ptrdiff_t(y0) * p.width;
    const uint32_t* r1 = p.texels + ptrdiff_t(y1) * p.width;
    return Lerp8(Lerp8(r0[x0], r0[x1], wx), Lerp8(r1[x0], r1[x1], wx), Weight(ft));
}

template <SimdBody B>
void SampleRunScalar(const Picture& p, const float* s, const float* t, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = Sample<B>(p, s[i], t[i]);
}

#if VEL_SIMD_X86

// The first texel of the pair a linear sample reads along one axis and the weight of the second,
// with the edges clamped as Sample clamps them: before the first texel the pair (0, 1) at weight
// 0, past the last one the pair (last - 1, last) at weight 256; the same lerps give the same bytes.
VEL_AVX2 inline void PairAvx2(__m256i fixed, __m256i lastPair, __m256i& first, __m256i& weight) {
    const __m256i index = _mm256_srai_epi32(fixed, 8);
    first = _mm256_min_epi32(_mm256_max_epi32(index, _mm256_setzero_si256()), lastPair);
    const __m256i below = _mm256_cmpgt_epi32(_mm256_setzero_si256(), index);
    const __m256i beyond = _mm256_cmpgt_epi32(index, lastPair);
    weight = _mm256_andnot_si256(below, _mm256_and_si256(fixed, _mm256_set1_epi32(255)));
    weight = _mm256_blendv_epi8(weight, _mm256_set1_epi32(256), beyond);
}

// Both texels of each point's pair in one row, as one 64-bit load a point (scalar loads beat the
// gathers here), the pairs of pixels 0, 1, 4, 5 in one vector and of 2, 3, 6, 7 in the other, so
// that their even and odd halves come out in the points' order.
VEL_AVX2 inline void RowPairsAvx2(const uint32_t* texels, __m256i index, __m256i& first, __m256i& second) {
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    // Read back from memory: eight loads beat the extracts the compiler would otherwise make of the
    // vector, which all wait on the one port that also does the shuffles below.
    asm("" : "+m"(at));
    long long q[8];
    for (int k = 0; k < 8; ++k) std::memcpy(&q[k], texels + at[k], sizeof q[k]);
    const __m256 a = _mm256_castsi256_ps(_mm256_setr_epi64x(q[0], q[1], q[4], q[5]));
    const __m256 b = _mm256_castsi256_ps(_mm256_setr_epi64x(q[2], q[3], q[6], q[7]));
    first = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    second = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Sample for n points, eight at a time with AVX2 where the processor has it: the same integer
// steps, so the same texels.
VEL_AVX2 void SampleRunAvx2(const Picture& p, const float* s, const float* t, int n, uint32_t* out) {
    const __m256 low = _mm256_set1_ps(-4.0f);
    const __m256 high = _mm256_set1_ps(5.0f);
    const __m256 fw = _mm256_set1_ps(p.fw);
    const __m256 fh = _mm256_set1_ps(p.fh);
    const __m256 steps = _mm256_set1_ps(256.0f);
    const __m256i half = _mm256_set1_epi32(128);
    const __m256i lastX = _mm256_set1_epi32(p.width - 2);
    const __m256i lastY = _mm256_set1_epi32(p.height - 2);
    const __m256i width = _mm256_set1_epi32(p.width);
    const uint32_t* texels = p.texels;
    int i = 0;
    if (p.width >= 2 && p.height >= 2) {
        for (; i + 8 <= n; i += 8) {
            // max takes its second operand for a NaN, as the scalar clamp sends NaN to -4.
            const __m256 sc = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(s + i), low), high);
            const __m256 tc = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(t + i), low), high);
            const __m256i fs = _mm256_sub_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(sc, fw), steps)), half);
            const __m256i ft = _mm256_sub_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(tc, fh), steps)), half);
            __m256i x0, wx, y0, wy;
            PairAvx2(fs, lastX, x0, wx);
            PairAvx2(ft, lastY, y0, wy);
            const __m256i top = _mm256_add_epi32(_mm256_mullo_epi32(y0, width), x0);
            __m256i t00, t01, t10, t11;
            RowPairsAvx2(texels, top, t00, t01);
            RowPairsAvx2(texels, _mm256_add_epi32(top, width), t10, t11);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                Lerp8x8(Lerp8x8(t00, t01, wx), Lerp8x8(t10, t11, wx), wy));
        }
    }
    for (; i < n; ++i) out[i] = Sample<SimdBody::kAvx2>(p, s[i], t[i]);
}

#endif

void SampleRun(SimdBody body, const Picture& p, const float* s, const float* t, int n, uint32_t* out) {
#if VEL_SIMD_X86
    if (body == SimdBody::kAvx2) return SampleRunAvx2(p, s, t, n, out);
    if (body == SimdBody::kSse) return SampleRunScalar<SimdBody::kSse>(p, s, t, n, out);
#endif
    SampleRunScalar<SimdBody::kPortable>(p, s, t, n, out);
}

// The seam program's blend: the band's angle in degrees, its taper below the horizon, and the
// squared tangent of the angle from the lens axis beyond which a direction lies outside the
// untapered band (a little inside its edge), where the weight is 1 or 0 whatever the taper.
struct SeamBand {
    float blend = 0.0f;
    bool taper = false;
    float saturatedTan2 = 0.0f;
};

// The interpolated attributes of some seam pixels, one array each.
struct SeamPoints {
    const float* dx;
    const float* dy;
    const float* dz;
    const float* alpha;
};

// The seam blend's float steps, one lane of the vector bodies' each: min and max as the vector
// instructions take them (the second operand where either is NaN), the same approximations of
// atan2 and the power, so that every body gives every weight bit for bit.
inline float MinLane(float a, float b) { return a < b ? a : b; }
inline float MaxLane(float a, float b) { return a > b ? a : b; }

inline uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

inline float FromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// atan2(y, x) for y >= 0, to a few units in the last place (a rational reduction and an odd
// polynomial).
float Atan2Lane(float y, float x) {
    const float ax = std::fabs(x);
    const float num = MinLane(y, ax);
    const float den = MaxLane(y, ax);
    float t = den > 0.0f ? num / den : 0.0f;
    const bool big = t > 0.41421356f;
    if (big) t = (t - 1.0f) / (t + 1.0f);
    const float z = t * t;
    float p = 8.05374449538e-2f;
    p = p * z - 1.38776856032e-1f;
    p = p * z + 1.99777106478e-1f;
    p = p * z - 3.33329491539e-1f;
    p = p * z * t + t;
    float a = p + (big ? 0.78539816f : 0.0f);
    if (y > ax) a = 1.57079633f - a;
    if (x < 0.0f) a = 3.14159265f - a;
    return a;
}

constexpr float kLogTerms[] = {-1.1514610310e-1f, 1.1676998740e-1f, -1.2420140846e-1f, 1.4249322787e-1f,
                               -1.6668057665e-1f, 2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f};
constexpr float kExpTerms[] = {1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f,
                               5.0000001201e-1f};

// b to the power 5.2 for b in (0, 1]: exp(5.2 ln b), each to a few units in the last place.
float Pow52Lane(float b) {
    const uint32_t bits = Bits(b);
    float e = float(int32_t(bits >> 23) - 127);
    float m = FromBits((bits & 0x007FFFFFu) | 0x3F800000u);
    const bool high = m > 1.41421356f;
    if (high) m = m * 0.5f;
    e = e + (high ? 1.0f : 0.0f);
    const float x = m - 1.0f;
    const float z = x * x;
    float p = 7.0376836292e-2f;
    for (float term : kLogTerms) p = p * x + term;
    float y = x * z * p;
    y = y + e * -2.12194440e-4f;
    y = y - z * 0.5f;
    const float ln = (x + y) + e * 0.693359375f;
    // exp of 5.2 ln b, which is at most 0; far below, the power is 0 to a float's precision.
    const float v = MaxLane(ln * 5.2f, -87.0f);
    const float n = std::floor(v * 1.44269504f + 0.5f);
    float r = v - n * 0.693359375f;
    r = r - n * -2.12194440e-4f;
    float q = 1.9875691500e-4f;
    for (float term : kExpTerms) q = q * r + term;
    const float ex = (q * (r * r) + r) + 1.0f;
    return ex * FromBits(uint32_t(int32_t(n) + 127) << 23);
}

// The seam program's weight of lens 0 at the interpolated direction p and weight alpha.
float BlendWeight(float px, float py, float pz, float alpha, const SeamBand& band) {
    if (alpha == 0.0f || alpha == 1.0f) return alpha;
    const float r2 = px * px + py * py;
    // Beyond the band on both sides the weight is the side's.
    if (r2 < pz * pz * band.saturatedTan2) return pz < 0.0f ? 1.0f : 0.0f;
    float beta = band.blend;
    if (band.taper && py < 0.0f) {
        const float y2 = py * py;
        beta = MinLane(MaxLane((1.0f - y2 * y2) * band.blend, 5.0f), band.blend);
    }
    const float psi = Atan2Lane(std::sqrt(r2), 0.0f - pz) * 57.2957795f;
    const float w = MinLane(MaxLane(((90.0f - psi) + beta * 0.5f) / beta, 0.0f), 1.0f);
    if (w == 0.0f || w == 1.0f) return w;
    const bool lower = w <= 0.5f;
    const float b = lower ? w * 2.0f : (1.0f - w) * 2.0f;
    const float pb = b > 0.0f ? Pow52Lane(b) : 0.0f;
    return lower ? 0.5f * pb : 1.0f - 0.5f * pb;
}

void BlendWeightsScalar(SeamPoints points, int n, const SeamBand& band, float* w) {
    for (int i = 0; i < n; ++i) {
        w[i] = BlendWeight(points.dx[i], points.dy[i], points.dz[i], points.alpha[i], band);
    }
}

#if VEL_SIMD_X86

// Atan2Lane eight lanes at a time.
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

// Pow52Lane eight lanes at a time.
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
    for (float term : kLogTerms) p = _mm256_add_ps(_mm256_mul_ps(p, x), _mm256_set1_ps(term));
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
    for (float term : kExpTerms) q = _mm256_add_ps(_mm256_mul_ps(q, r), _mm256_set1_ps(term));
    const __m256 rr = _mm256_mul_ps(r, r);
    const __m256 ex = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(q, rr), r), _mm256_set1_ps(1.0f));
    const __m256i scale = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(ex, _mm256_castsi256_ps(scale));
}

// BlendWeight for n points, eight at a time.
VEL_AVX2 void BlendWeightsAvx2(SeamPoints points, int n, const SeamBand& band, float* w) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 blend = _mm256_set1_ps(band.blend);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 px = _mm256_loadu_ps(points.dx + i);
        const __m256 py = _mm256_loadu_ps(points.dy + i);
        const __m256 pz = _mm256_loadu_ps(points.dz + i);
        const __m256 alpha = _mm256_loadu_ps(points.alpha + i);
        const __m256 r2 = _mm256_add_ps(_mm256_mul_ps(px, px), _mm256_mul_ps(py, py));
        const __m256 saturated =
            _mm256_cmp_ps(r2, _mm256_mul_ps(_mm256_mul_ps(pz, pz), _mm256_set1_ps(band.saturatedTan2)), _CMP_LT_OQ);
        const __m256 fixedAlpha =
            _mm256_or_ps(_mm256_cmp_ps(alpha, zero, _CMP_EQ_OQ), _mm256_cmp_ps(alpha, one, _CMP_EQ_OQ));
        const __m256 sideOfBand = _mm256_and_ps(_mm256_cmp_ps(pz, zero, _CMP_LT_OQ), one);
        // Beyond the band on both sides the weight is the side's; the curve is not needed.
        if (_mm256_movemask_ps(_mm256_or_ps(saturated, fixedAlpha)) == 0xFF) {
            _mm256_storeu_ps(w + i, _mm256_blendv_ps(sideOfBand, alpha, fixedAlpha));
            continue;
        }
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
        out = _mm256_blendv_ps(out, sideOfBand, saturated);
        _mm256_storeu_ps(w + i, _mm256_blendv_ps(out, alpha, fixedAlpha));
    }
    BlendWeightsScalar({points.dx + i, points.dy + i, points.dz + i, points.alpha + i}, n - i, band, w + i);
}

#endif

// The bodies differ only in speed: the weights are the same bit for bit.
void BlendWeights(SimdBody body, SeamPoints points, int n, const SeamBand& band, float* w) {
#if VEL_SIMD_X86
    if (body == SimdBody::kAvx2) return BlendWeightsAvx2(points, n, band, w);
#endif
    BlendWeightsScalar(points, n, band, w);
}

inline uint32_t Channel(uint32_t c, int k) { return (c >> (8 * k)) & 255u; }

// lens 1 + w (lens 0 - lens 1) per channel in floats, written into 8 bits to the nearest level.
template <SimdBody B>
uint32_t Mix(uint32_t lens1, uint32_t lens0, float w) {
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        const float a = float(Channel(lens1, k)) * (1.0f / 255.0f);
        const float b = float(Channel(lens0, k)) * (1.0f / 255.0f);
        const float v = std::min(std::max(a + w * (b - a), 0.0f), 1.0f);
        out |= uint32_t(Nearest<B>(v * 255.0f)) << (8 * k);
    }
    return out;
}

template <SimdBody B>
void MixRunScalar(const uint32_t* lens1, uint32_t* lens0, const float* w, int n) {
    for (int i = 0; i < n; ++i) lens0[i] = Mix<B>(lens1[i], lens0[i], w[i]);
}

#if VEL_SIMD_X86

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
    for (; i < n; ++i) lens0[i] = Mix<SimdBody::kAvx2>(lens1[i], lens0[i], w[i]);
}

#endif

void MixRun(SimdBody body, const uint32_t* lens1, uint32_t* lens0, const float* w, int n) {
#if VEL_SIMD_X86
    if (body == SimdBody::kAvx2) return MixRunAvx2(lens1, lens0, w, n);
    if (body == SimdBody::kSse) return MixRunScalar<SimdBody::kSse>(lens1, lens0, w, n);
#endif
    MixRunScalar<SimdBody::kPortable>(lens1, lens0, w, n);
}

// The attributes of one row of one cell as functions of the column fraction: at + fraction * step,
// one set for each of the cell's triangles.
struct Varyings {
    glm::vec2 t0;
    glm::vec2 t1;
    glm::vec3 dir;
    float alpha;
};

inline Varyings Sub(const Vertex& a, const Vertex& b) {
    return {a.texcoord0 - b.texcoord0, a.texcoord1 - b.texcoord1, glm::vec3(a.direction - b.direction),
            a.alpha - b.alpha};
}

inline Varyings Along(const Vertex& base, float f, const Varyings& d) {
    return {base.texcoord0 + f * d.t0, base.texcoord1 + f * d.t1, glm::vec3(base.direction) + f * d.dir,
            base.alpha + f * d.alpha};
}

inline Varyings At(const Varyings& base, float f, const Varyings& d) {
    return {base.t0 + f * d.t0, base.t1 + f * d.t1, base.dir + f * d.dir, base.alpha + f * d.alpha};
}

// One lens's points across a run of one cell's pixels, mirrored for lens 0 where it asks: the two
// triangles' planes, A where the column fraction is at least the row's.
struct RunPlanes {
    glm::vec2 baseA;
    glm::vec2 stepA;
    glm::vec2 baseB;
    glm::vec2 stepB;
};

void RunPointsScalar(int x0, int x1, float fy, const float* fxOf, const RunPlanes& q, bool mirror, float* s, float* t) {
    for (int p = x0; p < x1; ++p) {
        const float fx = fxOf[p];
        const bool upper = fx >= fy;
        const float ps = upper ? q.baseA.x + fx * q.stepA.x : q.baseB.x + fx * q.stepB.x;
        s[p] = mirror ? 0.5f - ps : ps;
        t[p] = upper ? q.baseA.y + fx * q.stepA.y : q.baseB.y + fx * q.stepB.y;
    }
}

#if VEL_SIMD_X86

// The same steps eight pixels at a time; it writes up to seven points past the run, which the next
// run or the slack past the block's last column takes.
VEL_AVX2 void RunPointsAvx2(int x0, int x1, float fy, const float* fxOf, const RunPlanes& q, bool mirror, float* s,
                            float* t) {
    const __m256 row = _mm256_set1_ps(fy);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 aBaseX = _mm256_set1_ps(q.baseA.x), aStepX = _mm256_set1_ps(q.stepA.x);
    const __m256 aBaseY = _mm256_set1_ps(q.baseA.y), aStepY = _mm256_set1_ps(q.stepA.y);
    const __m256 bBaseX = _mm256_set1_ps(q.baseB.x), bStepX = _mm256_set1_ps(q.stepB.x);
    const __m256 bBaseY = _mm256_set1_ps(q.baseB.y), bStepY = _mm256_set1_ps(q.stepB.y);
    for (int p = x0; p < x1; p += 8) {
        const __m256 fx = _mm256_loadu_ps(fxOf + p);
        const __m256 upper = _mm256_cmp_ps(fx, row, _CMP_GE_OQ);
        __m256 ps = _mm256_blendv_ps(_mm256_add_ps(bBaseX, _mm256_mul_ps(fx, bStepX)),
                                     _mm256_add_ps(aBaseX, _mm256_mul_ps(fx, aStepX)), upper);
        if (mirror) ps = _mm256_sub_ps(half, ps);
        _mm256_storeu_ps(s + p, ps);
        _mm256_storeu_ps(t + p, _mm256_blendv_ps(_mm256_add_ps(bBaseY, _mm256_mul_ps(fx, bStepY)),
                                                 _mm256_add_ps(aBaseY, _mm256_mul_ps(fx, aStepY)), upper));
    }
}

#endif

void RunPoints(SimdBody body, int x0, int x1, float fy, const float* fxOf, const RunPlanes& q, bool mirror, float* s,
               float* t) {
#if VEL_SIMD_X86
    if (body == SimdBody::kAvx2) return RunPointsAvx2(x0, x1, fy, fxOf, q, mirror, s, t);
#endif
    RunPointsScalar(x0, x1, fy, fxOf, q, mirror, s, t);
}

// The points of one block of the output, a few rows by a few dozen columns: each pixel's lens
// point (lens 0's in the seam cells), and for the pixels of the seam cells their column, lens 1
// point and attributes; each row with a vector's slack.
struct BlockPoints {
    static constexpr int kStride = kBlockColumns + 8;
    int r = 0;
    int rows = 0;
    int x0 = 0;
    int x1 = 0;
    float s[kBlockRows][kStride];
    float t[kBlockRows][kStride];
    int seamCount[kBlockRows];
    int seamAt[kBlockRows][kStride];
    float seamS[kBlockRows][kStride];
    float seamT[kBlockRows][kStride];
    float dx[kBlockRows][kStride];
    float dy[kBlockRows][kStride];
    float dz[kBlockRows][kStride];
    float alpha[kBlockRows][kStride];
};

// The seam cell's points and attributes for pixels x0 .. x1 of row j, from the seam's n-th on.
void SeamRunScalar(int x0, int x1, float fy, const float* fxOf, const Varyings& baseA, const Varyings& stepA,
                   const Varyings& baseB, const Varyings& stepB, bool mirror, float* s, float* t, BlockPoints& b, int j,
                   int n) {
    for (int p = x0; p < x1; ++p, ++n) {
        const float fx = fxOf[p];
        const bool upper = fx >= fy;
        const Varyings v = At(upper ? baseA : baseB, fx, upper ? stepA : stepB);
        s[p] = mirror ? 0.5f - v.t0.x : v.t0.x;
        t[p] = v.t0.y;
        b.seamAt[j][n] = p;
        b.seamS[j][n] = v.t1.x;
        b.seamT[j][n] = v.t1.y;
        b.dx[j][n] = v.dir.x;
        b.dy[j][n] = v.dir.y;
        b.dz[j][n] = v.dir.z;
        b.alpha[j][n] = v.alpha;
    }
}

#if VEL_SIMD_X86

// SeamRunScalar eight at a time, writing up to seven past the run as RunPointsAvx2 does.
VEL_AVX2 void SeamRunAvx2(int x0, int x1, float fy, const float* fxOf, const Varyings& baseA, const Varyings& stepA,
                          const Varyings& baseB, const Varyings& stepB, bool mirror, float* s, float* t, BlockPoints& b,
                          int j, int n) {
    const auto flat = [](const Varyings& v) {
        return std::array<float, 8>{v.t0.x, v.t0.y, v.t1.x, v.t1.y, v.dir.x, v.dir.y, v.dir.z, v.alpha};
    };
    const std::array<float, 8> aBase = flat(baseA), aStep = flat(stepA), bBase = flat(baseB), bStep = flat(stepB);
    float* const outs[6] = {b.seamS[j], b.seamT[j], b.dx[j], b.dy[j], b.dz[j], b.alpha[j]};
    const __m256 row = _mm256_set1_ps(fy);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int p = x0; p < x1; p += 8, n += 8) {
        const __m256 fx = _mm256_loadu_ps(fxOf + p);
        const __m256 upper = _mm256_cmp_ps(fx, row, _CMP_GE_OQ);
        __m256 v[8];
        for (int c = 0; c < 8; ++c) {
            v[c] = _mm256_blendv_ps(
                _mm256_add_ps(_mm256_set1_ps(bBase[size_t(c)]), _mm256_mul_ps(fx, _mm256_set1_ps(bStep[size_t(c)]))),
                _mm256_add_ps(_mm256_set1_ps(aBase[size_t(c)]), _mm256_mul_ps(fx, _mm256_set1_ps(aStep[size_t(c)]))),
                upper);
        }
        _mm256_storeu_ps(s + p, mirror ? _mm256_sub_ps(_mm256_set1_ps(0.5f), v[0]) : v[0]);
        _mm256_storeu_ps(t + p, v[1]);
        for (int c = 0; c < 6; ++c) _mm256_storeu_ps(outs[c] + n, v[c + 2]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.seamAt[j] + n), _mm256_add_epi32(_mm256_set1_epi32(p), lanes));
    }
}

#endif

void SeamRun(SimdBody body, int x0, int x1, float fy, const float* fxOf, const Varyings& baseA, const Varyings& stepA,
             const Varyings& baseB, const Varyings& stepB, bool mirror, float* s, float* t, BlockPoints& b, int j,
             int n) {
#if VEL_SIMD_X86
    if (body == SimdBody::kAvx2)
        return SeamRunAvx2(x0, x1, fy, fxOf, baseA, stepA, baseB, stepB, mirror, s, t, b, j, n);
#endif
    SeamRunScalar(x0, x1, fy, fxOf, baseA, stepA, baseB, stepB, mirror, s, t, b, j, n);
}

// Which lens a grid cell shows: lens 0 alone, lens 1 alone, or both mixed in the seam.
enum CellKind : uint8_t { kLens0Cell, kLens1Cell, kSeamCell };

class RowStitch {
public:
    RowStitch(const CpuStitchGrid& grid, const Picture& picture, int width, int height, SimdBody body)
        : grid_(grid), picture_(picture), height_(height), mirror_(grid.fsParams.x > 0.0f), body_(body) {
        band_.blend = grid.fsParams.z;
        band_.taper = grid.fsParams.y > 0.0f;
        if (band_.blend > 0.0f && band_.blend < 180.0f) {
            const float edge = std::tan((90.0f - band_.blend / 2.0f) * 0.0174532925f);
            band_.saturatedTan2 = edge * edge * 0.999f;
        }
        // The column of the grid and the fraction across it of every pixel centre (with a vector's
        // slack), and where each pixel's cell ends.
        const float scale = float(grid.columns) / float(width);
        cellOf_.resize(size_t(width));
        fxOf_.assign(size_t(width) + 8, 0.0f);
        runEnd_.resize(size_t(width));
        for (int x = 0; x < width; ++x) {
            const float gx = (float(x) + 0.5f) * scale;
            cellOf_[size_t(x)] = std::min(int(gx), grid.columns - 1);
            fxOf_[size_t(x)] = gx - float(cellOf_[size_t(x)]);
        }
        for (int x = width - 1; x >= 0; --x) {
            const bool last = x == width - 1 || cellOf_[size_t(x + 1)] != cellOf_[size_t(x)];
            runEnd_[size_t(x)] = last ? x + 1 : runEnd_[size_t(x + 1)];
        }
        const int across = grid.columns + 1;
        kinds_.resize(size_t(grid.columns) * size_t(grid.rows));
        for (int i = 0; i < grid.rows; ++i) {
            for (int k = 0; k < grid.columns; ++k) {
                const float alphas[4] = {grid.vertices[size_t(i * across + k)].alpha,
                                         grid.vertices[size_t(i * across + k + 1)].alpha,
                                         grid.vertices[size_t((i + 1) * across + k)].alpha,
                                         grid.vertices[size_t((i + 1) * across + k + 1)].alpha};
                CellKind kind = kSeamCell;
                if (std::all_of(alphas, alphas + 4, [](float a) { return a == 1.0f; })) kind = kLens0Cell;
                if (std::all_of(alphas, alphas + 4, [](float a) { return a == 0.0f; })) kind = kLens1Cell;
                kinds_[size_t(i * grid.columns + k)] = kind;
            }
        }
    }

    // The points of the block's rows, then the first texels they need on their way into the cache
    // while the block before is sampled.
    void Points(BlockPoints& b) const {
        for (int j = 0; j < b.rows; ++j) Points(b, j);
        Prefetch(b);
    }

    // The block's rows as RGBA into rows (one output row of width `stride` each): the texels of all
    // points, then the mixes of the seam's pixels.
    void Sample(const BlockPoints& b, uint32_t* rows, int stride) const {
        for (int j = 0; j < b.rows; ++j) {
            uint32_t* out = rows + size_t(j) * size_t(stride);
            SampleRun(body_, picture_, b.s[j], b.t[j], b.x1 - b.x0, out + b.x0);
            const int n = b.seamCount[j];
            if (n == 0) continue;
            // Whole groups of eight, so that no pixel takes a vector body's one-at-a-time tail: the
            // points in the rows' slack give weights and texels that nobody reads.
            const int groups = (n + 7) & ~7;
            float weights[kBlockColumns];
            uint32_t lens0[kBlockColumns];
            uint32_t lens1[kBlockColumns];
            // Where the weight is 1 or 0 the mix gives that lens's texel back unchanged.
            BlendWeights(body_, {b.dx[j], b.dy[j], b.dz[j], b.alpha[j]}, groups, band_, weights);
            SampleRun(body_, picture_, b.seamS[j], b.seamT[j], groups, lens1);
            for (int i = 0; i < n; ++i) lens0[i] = out[b.seamAt[j][i]];
            std::fill(lens0 + n, lens0 + groups, 0u);
            MixRun(body_, lens1, lens0, weights, groups);
            for (int i = 0; i < n; ++i) out[b.seamAt[j][i]] = lens0[i];
        }
    }

private:
    void Points(BlockPoints& b, int j) const {
        // GL's rows count from the bottom; the grid's rows too.
        const int r = b.r + j;
        const float gy = (float(height_ - 1 - r) + 0.5f) * float(grid_.rows) / float(height_);
        const int i = std::min(std::max(int(gy), 0), grid_.rows - 1);
        const float fy = gy - float(i);
        const int across = grid_.columns + 1;
        float* s = b.s[j] - b.x0;
        float* t = b.t[j] - b.x0;
        const float* fxOf = fxOf_.data();
        int n = 0;
        for (int x = b.x0; x < b.x1;) {
            const int k = cellOf_[size_t(x)];
            const int end = std::min(b.x1, runEnd_[size_t(x)]);
            const Vertex& v00 = grid_.vertices[size_t(i * across + k)];
            const Vertex& v10 = grid_.vertices[size_t(i * across + k + 1)];
            const Vertex& v01 = grid_.vertices[size_t((i + 1) * across + k)];
            const Vertex& v11 = grid_.vertices[size_t((i + 1) * across + k + 1)];
            // The cell's triangles share the diagonal from v00 to v11: A above it (fx >= fy), B below.
            const CellKind kind = kinds_[size_t(i * grid_.columns + k)];
            if (kind != kSeamCell) {
                const bool lens0 = kind == kLens0Cell;
                const glm::vec2 c00 = lens0 ? v00.texcoord0 : v00.texcoord1;
                const glm::vec2 c10 = lens0 ? v10.texcoord0 : v10.texcoord1;
                const glm::vec2 c01 = lens0 ? v01.texcoord0 : v01.texcoord1;
                const glm::vec2 c11 = lens0 ? v11.texcoord0 : v11.texcoord1;
                const RunPlanes q{c00 + fy * (c11 - c10), c10 - c00, c00 + fy * (c01 - c00), c11 - c01};
                RunPoints(body_, x, end, fy, fxOf, q, lens0 && mirror_, s, t);
            } else {
                const Varyings baseA = Along(v00, fy, Sub(v11, v10));
                const Varyings stepA = Sub(v10, v00);
                const Varyings baseB = Along(v00, fy, Sub(v01, v00));
                const Varyings stepB = Sub(v11, v01);
                SeamRun(body_, x, end, fy, fxOf, baseA, stepA, baseB, stepB, mirror_, s, t, b, j, n);
                n += end - x;
            }
            x = end;
        }
        b.seamCount[j] = n;
    }

    // A prefetch for every eighth point of both texel rows it reads: about one a cache line.
    void Prefetch(const BlockPoints& b) const {
        const auto ahead = [this](float s, float t) {
            const int x = std::min(std::max(int(Held(s) * picture_.fw), 0), picture_.width - 1);
            const int y = std::min(std::max(int(Held(t) * picture_.fh), 0), picture_.height - 1);
            const uint32_t* texel = picture_.texels + ptrdiff_t(y) * picture_.width + x;
            __builtin_prefetch(texel, 0, 3);
            if (y + 1 < picture_.height) __builtin_prefetch(texel + picture_.width, 0, 3);
        };
        for (int j = 0; j < b.rows; ++j) {
            for (int p = 0; p < b.x1 - b.x0; p += 8) ahead(b.s[j][p], b.t[j][p]);
            for (int p = 0; p < b.seamCount[j]; p += 8) ahead(b.seamS[j][p], b.seamT[j][p]);
        }
    }

    const CpuStitchGrid& grid_;
    const Picture& picture_;
    int height_;
    bool mirror_;
    SimdBody body_;
    SeamBand band_;
    std::vector<int> cellOf_;
    std::vector<float> fxOf_;
    std::vector<int> runEnd_;
    std::vector<CellKind> kinds_;
};

std::mutex threadStartFailureMutex;
std::function<bool(int)> threadStartFailureForTesting;

bool ThreadStartFails(int thread) {
    const std::lock_guard<std::mutex> lock(threadStartFailureMutex);
    return threadStartFailureForTesting && threadStartFailureForTesting(thread);
}

}  // namespace

void CpuFisheyeStitcher::SetThreadStartFailureForTesting(std::function<bool(int thread)> fails) {
    const std::lock_guard<std::mutex> lock(threadStartFailureMutex);
    threadStartFailureForTesting = std::move(fails);
}

// Threads kept for the stitcher's life that run the bands of each picture: threads made afresh for
// each picture cost their stacks' pages, and the flushes when they go interrupt every core.
class CpuFisheyeStitcher::Workers {
public:
    // The calling thread runs jobs too.
    // A thread that cannot start (its stack finds no room under a memory limit) leaves the stitch
    // to those that did.
    explicit Workers(const knife::MachineBudget& machine) : bands(machine.StitchBands()) {
        for (int i = 1; i < machine.StitchThreads(); ++i) {
            try {
                if (ThreadStartFails(i)) throw std::system_error(EAGAIN, std::generic_category(), "thread start");
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error& e) {
                LLOG(WARNING) << "the stitch runs on " << i << " of " << machine.StitchThreads()
                              << " threads: " << e.what();
                break;
            }
        }
    }
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    const int bands;

    // job(0) .. job(count - 1) on the workers and the calling thread; returns when all have run.
    void Run(int count, const std::function<void(int)>& job) {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &job;
        count_ = count;
        next_ = 0;
        finished_ = 0;
        wake_.notify_all();
        RunJobs(lock);
        done_.wait(lock, [this] { return finished_ == count_; });
        job_ = nullptr;
        count_ = 0;
        next_ = 0;
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || next_ < count_; });
            if (stop_) return;
            RunJobs(lock);
        }
    }

    void RunJobs(std::unique_lock<std::mutex>& lock) {
        while (next_ < count_) {
            const int index = next_++;
            const std::function<void(int)>& job = *job_;
            lock.unlock();
            job(index);
            lock.lock();
            if (++finished_ == count_) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    int finished_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

struct CpuFisheyeStitcher::BandBuffers {
    std::vector<uint32_t> rows;
    // The block being sampled and the next one, whose texels are on their way.
    BlockPoints points[2];
};

CpuFisheyeStitcher::CpuFisheyeStitcher() = default;
CpuFisheyeStitcher::~CpuFisheyeStitcher() = default;

bool CpuFisheyeStitcher::TakesOutput(int format) {
    return format == AV_PIX_FMT_RGBA || format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_YUV420P ||
           format == AV_PIX_FMT_YUVJ420P;
}

bool CpuFisheyeStitcher::Stitch(const CpuStitchGrid& grid, const AVFrame& source, AVFrame& out,
                                const CpuStickerOverlay* overlay) {
    if (grid.columns < 1 || grid.rows < 1 || grid.vertices.size() != size_t(grid.columns + 1) * size_t(grid.rows + 1) ||
        !RgbaConvertingTextureLoader::Converts(source) || !TakesOutput(out.format) || out.data[0] == nullptr ||
        out.width < 1 || out.height < 1) {
        return false;
    }
    const int sw = source.width;
    const int sh = source.height;
    rgba_.resize(size_t(sw) * size_t(sh));
    if (!workers_) workers_ = std::make_unique<Workers>(knife::MachineBudget::Current());
    {
        const int bandRows = (sh + kConvertBands - 1) / kConvertBands;
        workers_->Run((sh + bandRows - 1) / bandRows, [&](int band) {
            const int r0 = band * bandRows;
            RgbaConvertingTextureLoader::ConvertRows(source, r0, std::min(bandRows, sh - r0),
                                                     reinterpret_cast<uint8_t*>(rgba_.data() + size_t(r0) * size_t(sw)),
                                                     4 * sw);
        });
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
    const RowStitch stitch(grid, picture, w, h, SimdDispatch::Body());
    // Bands of whole chroma rows, each converted a block's rows at a time while they are in the cache.
    const int bandRows = ((h + workers_->bands - 1) / workers_->bands + 1) & ~1;
    const int bandCount = (h + bandRows - 1) / bandRows;
    while (int(bands_.size()) < bandCount) bands_.push_back(std::make_unique<BandBuffers>());
    workers_->Run(bandCount, [&](int band) {
        const int r0 = band * bandRows;
        const int r1 = std::min(h, r0 + bandRows);
        BandBuffers& buffers = *bands_[size_t(band)];
        buffers.rows.resize(size_t(kBlockRows) * size_t(w));
        const int across = (w + kBlockColumns - 1) / kBlockColumns;
        const int count = across * ((r1 - r0 + kBlockRows - 1) / kBlockRows);
        const auto place = [&](int index, BlockPoints& b) {
            b.r = r0 + index / across * kBlockRows;
            b.rows = std::min(kBlockRows, r1 - b.r);
            b.x0 = index % across * kBlockColumns;
            b.x1 = std::min(w, b.x0 + kBlockColumns);
            stitch.Points(b);
        };
        BlockPoints* current = &buffers.points[0];
        BlockPoints* next = &buffers.points[1];
        place(0, *current);
        for (int index = 0; index < count; ++index) {
            if (index + 1 < count) place(index + 1, *next);
            stitch.Sample(*current, buffers.rows.data(), w);
            if (overlay) overlay->Blend(current->r, current->rows, current->x0, current->x1, buffers.rows.data(), w);
            // A whole row of blocks goes into the output while its rows are in the cache.
            if (current->x1 == w) {
                OryolTextureReader::ConvertBand(reinterpret_cast<const uint8_t*>(buffers.rows.data()), 4 * w, out,
                                                planar, current->r, current->rows);
            }
            std::swap(current, next);
        }
    });
    return true;
}

}  // namespace kelrender
