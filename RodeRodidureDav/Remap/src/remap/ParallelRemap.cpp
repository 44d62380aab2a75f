#include "remap/ParallelRemap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "knife/SimdDispatch.h"
#include "llog/llog.h"
#include "remap/PixelSampler.h"

#if VEL_SIMD_X86
#include <emmintrin.h>
#endif

namespace vel {

namespace {

using knife::SimdBody;

// Pixels handled per step of a row: first the positions, offsets and weights of the whole chunk
// in plain loops the compiler turns into vector code, then the corner reads and the blends.
constexpr int kChunk = 64;
constexpr int kTile = 512;  // columns

// Raw is the type the corner values are read into: float for float images, int otherwise.
template <class Raw>
struct ChunkCells {
    alignas(32) float x[kChunk];
    alignas(32) float y[kChunk];
    alignas(32) int top[kChunk];     // byte offset of the top-left corner
    alignas(32) int bottom[kChunk];  // of the bottom-left corner
    alignas(32) int right[kChunk];   // bytes from a left corner to its right neighbour
    alignas(32) float w00[kChunk];
    alignas(32) float w10[kChunk];
    alignas(32) float w01[kChunk];
    alignas(32) float w11[kChunk];
    alignas(32) Raw p00[kChunk];
    alignas(32) Raw p10[kChunk];
    alignas(32) Raw p01[kChunk];
    alignas(32) Raw p11[kChunk];
    alignas(32) float sum[kChunk];
    alignas(32) uint8_t used[kChunk];
};

template <bool kWrap>
inline void placeAxis(float* v, int count, int extent) {
    for (int k = 0; k < count; ++k) v[k] = detail::SamplerAxis<kWrap>::place(v[k], extent);
}

template <class T>
inline T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

#if VEL_SIMD_X86
// Four elements from p as floats; the fourth lane is whatever follows the pixel.
inline __m128 loadFour(const uint8_t* p, uint8_t) {
    const __m128i bytes = _mm_cvtsi32_si128(load<int>(p));
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}
inline __m128 loadFour(const uint8_t* p, float) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }

// The first three lanes, truncated toward zero for bytes (the sums lie within 0 .. 255).
inline void storeThree(__m128 v, uint8_t* o) {
    const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(v), _mm_setzero_si128());
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    std::memcpy(o, &bytes, 3);
}
inline void storeThree(__m128 v, float* o) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    std::memcpy(o, lanes, 3 * sizeof(float));
}
#endif

// Blends one chunk of three-channel pixels; with kSse, four elements at a time, except where a
// pixel's corners end within the last four elements of the source, which read them one by one.
template <bool kSse, class T, class Cells>
inline void blendThree(const Cells& c, int n, const uint8_t* base, long long safeEnd, T* o) {
    for (int k = 0; k < n; ++k, o += 3) {
        if (!c.used[k]) continue;
        const uint8_t* p00 = base + c.top[k];
        const uint8_t* p01 = base + c.bottom[k];
        const int dx = c.right[k];
#if VEL_SIMD_X86
        if (kSse && static_cast<long long>(std::max(c.top[k], c.bottom[k]) + std::max(dx, 0)) <= safeEnd) {
            // Channel-wise in the sampler's order: ((w00·p00 + w10·p10) + w01·p01) + w11·p11.
            const __m128 s =
                _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(c.w00[k]), loadFour(p00, T())),
                                                 _mm_mul_ps(_mm_set1_ps(c.w10[k]), loadFour(p00 + dx, T()))),
                                      _mm_mul_ps(_mm_set1_ps(c.w01[k]), loadFour(p01, T()))),
                           _mm_mul_ps(_mm_set1_ps(c.w11[k]), loadFour(p01 + dx, T())));
            storeThree(s, o);
            continue;
        }
#endif
        const detail::SamplerWeights w{c.w00[k], c.w10[k], c.w01[k], c.w11[k]};
        for (int ch = 0; ch < 3; ++ch) {
            const size_t at = sizeof(T) * static_cast<size_t>(ch);
            o[ch] = detail::samplerBlend<T>(w, load<T>(p00 + at), load<T>(p00 + dx + at), load<T>(p01 + at),
                                            load<T>(p01 + dx + at));
        }
    }
}

// One band of rows for one sampler: the loop is built per sampler so no pixel pays an indirect
// call, and every value equals what the sampler itself would write, in every body.
template <bool kSse, class T, int N, bool kWrapX, bool kWrapY, bool kNormalised, bool kMasked>
__attribute__((always_inline)) inline void remapBandBody(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map,
                                                         const cv::Mat& mask, int first, int last) {
    const int cols = dst.cols;
    last = std::min(last, dst.rows);
    if (first >= last || cols <= 0) return;
    const bool sameSize = map.rows == dst.rows && map.cols == dst.cols;
    const float scaleX = static_cast<float>(map.cols) / static_cast<float>(cols);
    const float scaleY = static_cast<float>(map.rows) / static_cast<float>(dst.rows);
    std::vector<cv::Vec2f> resampled(sameSize ? 0 : static_cast<size_t>(cols));
    const int srcCols = src.cols;
    const int srcRows = src.rows;
    const float lastCol = static_cast<float>(srcCols - 1);
    const float lastRow = static_cast<float>(srcRows - 1);
    const uint8_t* base = src.data;
    const int step = static_cast<int>(src.step[0]);
    constexpr int kPixel = static_cast<int>(sizeof(T)) * N;
    // Last offset at which four whole elements can be read inside the source (negative: none).
    const long long safeEnd = static_cast<long long>(src.step[0]) * (srcRows - 1) +
                              static_cast<long long>(srcCols) * kPixel - static_cast<long long>(sizeof(T)) * 4;
    ChunkCells<std::conditional_t<std::is_floating_point_v<T>, float, int>> c;

    // With the map read directly, the band's rows go through in column tiles, so the source
    // pixels that neighbouring rows share are still cached.
    const int tile = sameSize ? kTile : cols;
    for (int t0 = 0; t0 < cols; t0 += tile) {
        const int t1 = std::min(cols, t0 + tile);
        for (int i = first; i < last; ++i) {
            const cv::Vec2f* mapRow;
            if (sameSize) {
                mapRow = map.ptr<cv::Vec2f>(i);
            } else {
                const float y = static_cast<float>(i) * scaleY;
                for (int j = 0; j < cols; ++j)
                    detail::sampleBilinear<float, 2, true, false, false>(
                        map, cv::Vec2f(static_cast<float>(j) * scaleX, y), resampled[static_cast<size_t>(j)], 2);
                mapRow = resampled.data();
            }
            const uint8_t* maskRow = kMasked ? mask.ptr<uint8_t>(i) : nullptr;
            T* out = dst.ptr<T>(i);

            for (int j0 = t0; j0 < t1; j0 += kChunk) {
                const int n = std::min(kChunk, t1 - j0);
                const float* m = reinterpret_cast<const float*>(mapRow + j0);
                for (int k = 0; k < n; ++k) {
                    const float x = m[2 * k];
                    const float y = m[2 * k + 1];
                    c.x[k] = kNormalised ? x * lastCol : x;
                    c.y[k] = kNormalised ? y * lastRow : y;
                    c.used[k] = !(x == 0.0f && y == 0.0f);
                }
                if (kMasked)
                    for (int k = 0; k < n; ++k) c.used[k] &= maskRow[j0 + k] != 0;
                // A wrapping axis is brought into the image first: fmod only for points outside it.
                if (kWrapX) placeAxis<true>(c.x, n, srcCols);
                if (kWrapY) placeAxis<true>(c.y, n, srcRows);
                for (int k = 0; k < n; ++k) {
                    const float x = kWrapX ? c.x[k] : detail::SamplerAxis<false>::place(c.x[k], srcCols);
                    const float y = kWrapY ? c.y[k] : detail::SamplerAxis<false>::place(c.y[k], srcRows);
                    const int x0 = static_cast<int>(x);
                    const int y0 = static_cast<int>(y);
                    const int x1 = detail::SamplerAxis<kWrapX>::next(x0, srcCols);
                    const int y1 = detail::SamplerAxis<kWrapY>::next(y0, srcRows);
                    c.top[k] = y0 * step + x0 * kPixel;
                    c.bottom[k] = y1 * step + x0 * kPixel;
                    c.right[k] = (x1 - x0) * kPixel;
                    const float a = 1.0f - x + static_cast<float>(x0);
                    const float b = 1.0f - y + static_cast<float>(y0);
                    const float w00 = a * b;
                    c.w00[k] = w00;
                    c.w10[k] = b - w00;
                    c.w01[k] = a - w00;
                    c.w11[k] = 1.0f - a - b + w00;
                }
                T* o = out + static_cast<size_t>(j0) * N;
                if constexpr (N == 1) {
                    // Every cell addresses the source, used or not, so the reads need no branch.
                    // Raw corner values first (plain loads), converted and blended in a vector loop.
                    auto* r00 = c.p00;
                    auto* r10 = c.p10;
                    auto* r01 = c.p01;
                    auto* r11 = c.p11;
                    for (int k = 0; k < n; ++k) {
                        const uint8_t* p0 = base + c.top[k];
                        const uint8_t* p1 = base + c.bottom[k];
                        r00[k] = load<T>(p0);
                        r10[k] = load<T>(p0 + c.right[k]);
                        r01[k] = load<T>(p1);
                        r11[k] = load<T>(p1 + c.right[k]);
                    }
                    for (int k = 0; k < n; ++k)
                        c.sum[k] = ((c.w00[k] * static_cast<float>(r00[k]) + c.w10[k] * static_cast<float>(r10[k])) +
                                    c.w01[k] * static_cast<float>(r01[k])) +
                                   c.w11[k] * static_cast<float>(r11[k]);
                    for (int k = 0; k < n; ++k) o[k] = c.used[k] ? static_cast<T>(c.sum[k]) : o[k];
                } else if constexpr (N == 3) {
                    blendThree<kSse, T>(c, n, base, safeEnd, o);
                } else {
                    for (int k = 0; k < n; ++k, o += N) {
                        if (!c.used[k]) continue;
                        const uint8_t* p0 = base + c.top[k];
                        const uint8_t* p1 = base + c.bottom[k];
                        const detail::SamplerWeights w{c.w00[k], c.w10[k], c.w01[k], c.w11[k]};
                        for (int ch = 0; ch < N; ++ch) {
                            const size_t at = sizeof(T) * static_cast<size_t>(ch);
                            o[ch] = detail::samplerBlend<T>(w, load<T>(p0 + at), load<T>(p0 + c.right[k] + at),
                                                            load<T>(p1 + at), load<T>(p1 + c.right[k] + at));
                        }
                    }
                }
            }
        }
    }
}

#if VEL_SIMD_X86
// The same loop built for AVX2 processors, which run the chunk loops eight wide. It has no fused
// multiply-add, so every body rounds alike.
template <class T, int N, bool kWrapX, bool kWrapY, bool kNormalised, bool kMasked>
__attribute__((target("avx2"))) void remapBandAvx2(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map,
                                                   const cv::Mat& mask, int first, int last) {
    remapBandBody<true, T, N, kWrapX, kWrapY, kNormalised, kMasked>(src, dst, map, mask, first, last);
}
#endif

// The band loop of one body: the portable one is plain C++, the SSE one blends three-channel
// pixels four elements at a time.
template <SimdBody B, class T, int N, bool kWrapX, bool kWrapY, bool kNormalised, bool kMasked>
void remapBand(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat& mask, int first, int last) {
#if VEL_SIMD_X86
    if constexpr (B == SimdBody::kAvx2)
        remapBandAvx2<T, N, kWrapX, kWrapY, kNormalised, kMasked>(src, dst, map, mask, first, last);
    else
#endif
        remapBandBody<B == SimdBody::kSse, T, N, kWrapX, kWrapY, kNormalised, kMasked>(src, dst, map, mask, first,
                                                                                       last);
}

using BandFunction = void (*)(const cv::Mat&, cv::Mat&, const cv::Mat&, const cv::Mat&, int, int);

// The eight band loops of one body in slot order (border code + 4 × coordinate code).
template <SimdBody B, class T, int N, bool kMasked>
struct BandTable {
    static constexpr BandFunction kBands[8] = {
        remapBand<B, T, N, false, false, false, kMasked>, remapBand<B, T, N, false, true, false, kMasked>,
        remapBand<B, T, N, true, false, false, kMasked>,  remapBand<B, T, N, true, true, false, kMasked>,
        remapBand<B, T, N, false, false, true, kMasked>,  remapBand<B, T, N, false, true, true, kMasked>,
        remapBand<B, T, N, true, false, true, kMasked>,   remapBand<B, T, N, true, true, true, kMasked>};
};

// The body is the one the fast paths share, taken when a remap starts.
template <class T, int N, bool kMasked>
BandFunction bandFor(SimdBody body, int slot) {
#if VEL_SIMD_X86
    if (body == SimdBody::kAvx2) return BandTable<SimdBody::kAvx2, T, N, kMasked>::kBands[slot];
    if (body == SimdBody::kSse) return BandTable<SimdBody::kSse, T, N, kMasked>::kBands[slot];
#endif
    return BandTable<SimdBody::kPortable, T, N, kMasked>::kBands[slot];
}

// The reason a call cannot run, or null.
const char* refusal(const cv::Mat& src, const cv::Mat& dst, const cv::Mat& map, const cv::Mat* mask, int type,
                    int borderCode, int coordinateCode) {
    if (src.type() != type || dst.type() != type) return "source or destination of another pixel type";
    if (src.empty() && !dst.empty()) return "empty source";
    if (map.empty() || map.type() != CV_32FC2) return "map empty or not CV_32FC2";
    if (src.dims > 2 || dst.dims > 2 || map.dims > 2) return "image with more than two dimensions";
    if (static_cast<double>(src.step[0]) * src.rows >= 2147483647.0) return "source of 2 GiB or more";
    if (mask && (mask->type() != CV_8UC1 || mask->rows < dst.rows || mask->cols < dst.cols))
        return "mask not CV_8UC1 or smaller than the destination";
    if (borderCode < 0 || borderCode > 3 || coordinateCode < 0 || coordinateCode > 1)
        return "unknown border or coordinate code";
    return nullptr;
}

template <class T, int N, bool kMasked>
void remapParallel(const char* name, const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat* mask,
                   int borderCode, int coordinateCode, int threads) {
    if (const char* why =
            refusal(src, dst, map, mask, CV_MAKETYPE(cv::DataType<T>::depth, N), borderCode, coordinateCode)) {
        LLOG(WARNING) << name << ": " << why << ", destination left alone";
        return;
    }
    const BandFunction band = bandFor<T, N, kMasked>(knife::SimdDispatch::Body(), borderCode + 4 * coordinateCode);
    const cv::Mat noMask;
    const cv::Mat& maskRef = mask ? *mask : noMask;
    // Bands past the last row would be empty: no more threads than rows. The rows go out in
    // blocks of a few rows from a shared counter, so a thread the system holds back does not hold
    // up the call; the caller works as one of the threads.
    const int count = std::max(1, std::min(threads, std::max(dst.rows, 1)));
    const int height = (dst.rows + count - 1) / count;
    const int block = std::max(1, std::min(height, 8));
    std::atomic<int> next{0};
    const auto work = [&] {
        for (;;) {
            const int first = next.fetch_add(block);
            if (first >= dst.rows) return;
            band(src, dst, map, maskRef, first, std::min(first + block, dst.rows));
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(count));
    for (int k = 1; k < count; ++k) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the rows
        }
    }
    work();
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

void remapParallel8U(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                     int threads) {
    remapParallel<uint8_t, 1, false>("remapParallel8U", src, dst, map, nullptr, borderCode, coordinateCode, threads);
}

void remapParallel8UC3(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                       int threads) {
    remapParallel<uint8_t, 3, false>("remapParallel8UC3", src, dst, map, nullptr, borderCode, coordinateCode, threads);
}

void remapParallel32FC1(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                        int threads) {
    remapParallel<float, 1, false>("remapParallel32FC1", src, dst, map, nullptr, borderCode, coordinateCode, threads);
}

void remapParallel32FC2(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                        int threads) {
    remapParallel<float, 2, false>("remapParallel32FC2", src, dst, map, nullptr, borderCode, coordinateCode, threads);
}

void remapParallel32FC3(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                        int threads) {
    remapParallel<float, 3, false>("remapParallel32FC3", src, dst, map, nullptr, borderCode, coordinateCode, threads);
}

void remapParallelMasked8UC3(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat& mask, int borderCode,
                             int coordinateCode, int threads) {
    remapParallel<uint8_t, 3, true>("remapParallelMasked8UC3", src, dst, map, &mask, borderCode, coordinateCode,
                                    threads);
}

void remapParallelMasked16UC1(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat& mask, int borderCode,
                              int coordinateCode, int threads) {
    remapParallel<uint16_t, 1, true>("remapParallelMasked16UC1", src, dst, map, &mask, borderCode, coordinateCode,
                                     threads);
}

}  // namespace vel
