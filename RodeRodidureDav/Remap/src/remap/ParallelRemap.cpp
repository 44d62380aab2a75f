#include "remap/ParallelRemap.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "llog/llog.h"
#include "remap/PixelSampler.h"

namespace vel {

namespace {

// Pixels handled per step of a row: first the positions, indices and weights of the whole chunk
// in plain loops the compiler turns into vector code, then the four-pixel blends.
constexpr int kChunk = 64;

struct ChunkCells {
    alignas(32) float x[kChunk];
    alignas(32) float y[kChunk];
    alignas(32) int x0[kChunk];
    alignas(32) int x1[kChunk];
    alignas(32) int y0[kChunk];
    alignas(32) int y1[kChunk];
    alignas(32) float w00[kChunk];
    alignas(32) float w10[kChunk];
    alignas(32) float w01[kChunk];
    alignas(32) float w11[kChunk];
    alignas(32) uint8_t used[kChunk];
};

template <bool kWrap>
inline void placeAxis(float* v, int count, int extent) {
    for (int k = 0; k < count; ++k) v[k] = detail::SamplerAxis<kWrap>::place(v[k], extent);
}

template <bool kWrap>
inline void neighbours(const int* k0, int* k1, int count, int extent) {
    for (int k = 0; k < count; ++k) k1[k] = detail::SamplerAxis<kWrap>::next(k0[k], extent);
}

// One band of rows for one sampler: the loop is built per sampler so no pixel pays an indirect
// call, and every value equals what the sampler itself would write.
template <class T, int N, bool kWrapX, bool kWrapY, bool kNormalised, bool kMasked>
void remapBand(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat& mask, int first, int last) {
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
    const size_t step = src.step[0];
    ChunkCells c;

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

        for (int j0 = 0; j0 < cols; j0 += kChunk) {
            const int n = std::min(kChunk, cols - j0);
            const float* m = reinterpret_cast<const float*>(mapRow + j0);
            for (int k = 0; k < n; ++k) {
                const float x = m[2 * k];
                const float y = m[2 * k + 1];
                c.x[k] = x;
                c.y[k] = y;
                c.used[k] = !(x == 0.0f && y == 0.0f);
            }
            if (kMasked)
                for (int k = 0; k < n; ++k) c.used[k] &= maskRow[j0 + k] != 0;
            if (kNormalised)
                for (int k = 0; k < n; ++k) {
                    c.x[k] *= lastCol;
                    c.y[k] *= lastRow;
                }
            placeAxis<kWrapX>(c.x, n, srcCols);
            placeAxis<kWrapY>(c.y, n, srcRows);
            for (int k = 0; k < n; ++k) {
                c.x0[k] = static_cast<int>(c.x[k]);
                c.y0[k] = static_cast<int>(c.y[k]);
            }
            neighbours<kWrapX>(c.x0, c.x1, n, srcCols);
            neighbours<kWrapY>(c.y0, c.y1, n, srcRows);
            for (int k = 0; k < n; ++k) {
                const detail::SamplerWeights w = detail::samplerWeights(c.x[k], c.y[k], c.x0[k], c.y0[k]);
                c.w00[k] = w.w00;
                c.w10[k] = w.w10;
                c.w01[k] = w.w01;
                c.w11[k] = w.w11;
            }
            T* o = out + static_cast<size_t>(j0) * N;
            for (int k = 0; k < n; ++k, o += N) {
                if (!c.used[k]) continue;
                const T* r0 = reinterpret_cast<const T*>(base + static_cast<size_t>(c.y0[k]) * step);
                const T* r1 = reinterpret_cast<const T*>(base + static_cast<size_t>(c.y1[k]) * step);
                const T* p00 = r0 + c.x0[k] * N;
                const T* p10 = r0 + c.x1[k] * N;
                const T* p01 = r1 + c.x0[k] * N;
                const T* p11 = r1 + c.x1[k] * N;
                const detail::SamplerWeights w{c.w00[k], c.w10[k], c.w01[k], c.w11[k]};
                for (int ch = 0; ch < N; ++ch) o[ch] = detail::samplerBlend<T>(w, p00[ch], p10[ch], p01[ch], p11[ch]);
            }
        }
    }
}

using BandFunction = void (*)(const cv::Mat&, cv::Mat&, const cv::Mat&, const cv::Mat&, int, int);

template <class T, int N, bool kMasked>
BandFunction bandFor(int slot) {
    static constexpr BandFunction kBands[8] = {
        remapBand<T, N, false, false, false, kMasked>, remapBand<T, N, false, true, false, kMasked>,
        remapBand<T, N, true, false, false, kMasked>,  remapBand<T, N, true, true, false, kMasked>,
        remapBand<T, N, false, false, true, kMasked>,  remapBand<T, N, false, true, true, kMasked>,
        remapBand<T, N, true, false, true, kMasked>,   remapBand<T, N, true, true, true, kMasked>};
    return kBands[slot];
}

// The reason a call cannot run, or null.
const char* refusal(const cv::Mat& src, const cv::Mat& dst, const cv::Mat& map, const cv::Mat* mask, int type,
                    int borderCode, int coordinateCode) {
    if (src.type() != type || dst.type() != type) return "source or destination of another pixel type";
    if (src.empty() && !dst.empty()) return "empty source";
    if (map.empty() || map.type() != CV_32FC2) return "map empty or not CV_32FC2";
    if (src.dims > 2 || dst.dims > 2 || map.dims > 2) return "image with more than two dimensions";
    if (mask && (mask->type() != CV_8UC1 || mask->rows < dst.rows || mask->cols < dst.cols))
        return "mask not CV_8UC1 or smaller than the destination";
    if (borderCode < 0 || borderCode > 3 || coordinateCode < 0 || coordinateCode > 1) return "unknown border or coordinate code";
    return nullptr;
}

template <class T, int N, bool kMasked>
void remapParallel(const char* name, const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat* mask,
                   int borderCode, int coordinateCode, int threads) {
    if (const char* why = refusal(src, dst, map, mask, CV_MAKETYPE(cv::DataType<T>::depth, N), borderCode,
                                  coordinateCode)) {
        LLOG(WARNING) << name << ": " << why << ", destination left alone";
        return;
    }
    const BandFunction band = bandFor<T, N, kMasked>(borderCode + 4 * coordinateCode);
    const cv::Mat noMask;
    const cv::Mat& maskRef = mask ? *mask : noMask;
    // Bands past the last row would be empty: no more threads than rows.
    const int count = std::max(1, std::min(threads, std::max(dst.rows, 1)));
    const int height = (dst.rows + count - 1) / count;
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int first = k * height;
        const int last = first + height;
        try {
            workers.emplace_back(band, std::cref(src), std::ref(dst), std::cref(map), std::cref(maskRef), first, last);
        } catch (const std::system_error&) {
            band(src, dst, map, maskRef, first, last);  // no thread to be had: this band on the caller's
        }
    }
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

void remapParallel8U(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                     int threads) {
    remapParallel<uint8_t, 1, false>("remapParallel8U", src, dst, map, nullptr, borderCode, coordinateCode, threads);
}

void remapParallel8UC3(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, int borderCode, int coordinateCode,
                       int threads) {
    remapParallel<uint8_t, 3, false>("remapParallel8UC3", src, dst, map, nullptr, borderCode, coordinateCode,
                                     threads);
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

void remapParallelMasked8UC3(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat& mask,
                             int borderCode, int coordinateCode, int threads) {
    remapParallel<uint8_t, 3, true>("remapParallelMasked8UC3", src, dst, map, &mask, borderCode, coordinateCode,
                                    threads);
}

void remapParallelMasked16UC1(const cv::Mat& src, cv::Mat& dst, const cv::Mat& map, const cv::Mat& mask,
                              int borderCode, int coordinateCode, int threads) {
    remapParallel<uint16_t, 1, true>("remapParallelMasked16UC1", src, dst, map, &mask, borderCode, coordinateCode,
                                     threads);
}

}  // namespace vel
