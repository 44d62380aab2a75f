// The software rasterizer's 8-bit filter step, which the CPU's stitch and its stickers both take
// so that their texels come out as GL's: one texel pair at a time, and eight with AVX2.
#pragma once

#include <cstdint>

#include "knife/SimdDispatch.h"

#if VEL_SIMD_X86
#include <immintrin.h>
#endif

namespace kelrender {

// a + (((b - a) * w + 128) >> 8) for each byte of two RGBA texels, w in 0 .. 256, two channels at
// a time, rounded back to 8 bits after each lerp.
inline uint32_t Lerp8(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t half = 0x00800080u;
    const uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w + half) >> 8) & 0x00FF00FFu;
    const uint32_t ga = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w + half) & 0xFF00FF00u;
    return rb | ga;
}

#if VEL_SIMD_X86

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

#endif

}  // namespace kelrender
