#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include <opencv2/core.hpp>

namespace vel {

// Bilinear pixel samplers. Every member follows one rule and differs only in its pixel type
// (T, N), the border rule of each axis (clamp or wrap) and whether the point is in pixels (the
// centre of column c at x = c) or normalised (0 .. 1 across the image, read as x·(cols − 1)).
// A sampler writes min(channels, N) elements of `out`, each the four-neighbour blend in single
// precision, truncated toward zero for integer types. Samplers read only the source and may run
// on any number of threads at once; an empty source writes nothing.
template <class T, int N>
using PixelSampler = std::function<void(const cv::Mat&, const cv::Vec2f&, cv::Vec<T, N>&, int)>;

namespace detail {

// One axis of the rule: the value brought onto the image and its two neighbouring indices.
// Clamp: held in [0, n − 1], a value that is not a number reading n − 1. Wrap: taken modulo n;
// a result that lands on n, or a value that is not finite, reads index 0.
template <bool kWrap>
struct SamplerAxis {
    static inline float place(float v, int n) {
        const float last = static_cast<float>(n - 1);
        v = v < last ? v : last;
        return v <= 0.0f ? 0.0f : v;
    }
    static inline int next(int k0, int n) { return k0 + 1 < n ? k0 + 1 : n - 1; }
};

template <>
struct SamplerAxis<true> {
    static inline float wrapOutside(float v, int n) {
        const float extent = static_cast<float>(n);
        if (v < 0.0f)
            v = std::fmod(v, extent) + extent;
        else if (v >= extent)
            v = std::fmod(v, extent);
        return v >= 0.0f && v < extent ? v : 0.0f;  // lands on n, or was not finite
    }
    static inline float place(float v, int n) { return v >= 0.0f && v < static_cast<float>(n) ? v : wrapOutside(v, n); }
    static inline int next(int k0, int n) { return k0 + 1 < n ? k0 + 1 : 0; }
};

// The four weights of the rule, from the placed position and its truncated indices.
struct SamplerWeights {
    float w00, w10, w01, w11;
};
inline SamplerWeights samplerWeights(float x, float y, int x0, int y0) {
    const float a = 1.0f - x + static_cast<float>(x0);
    const float b = 1.0f - y + static_cast<float>(y0);
    const float w00 = a * b;
    return {w00, b - w00, a - w00, 1.0f - a - b + w00};
}

template <class T>
inline T samplerBlend(const SamplerWeights& w, T p00, T p10, T p01, T p11) {
    const float s =
        ((w.w00 * static_cast<float>(p00) + w.w10 * static_cast<float>(p10)) + w.w01 * static_cast<float>(p01)) +
        w.w11 * static_cast<float>(p11);
    return static_cast<T>(s);
}

template <class T, int N, bool kWrapX, bool kWrapY, bool kNormalised>
void sampleBilinear(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<T, N>& out, int channels) {
    if (src.empty()) return;
    const int cols = src.cols;
    const int rows = src.rows;
    float x = point[0];
    float y = point[1];
    if (kNormalised) {
        x *= static_cast<float>(cols - 1);
        y *= static_cast<float>(rows - 1);
    }
    x = SamplerAxis<kWrapX>::place(x, cols);
    y = SamplerAxis<kWrapY>::place(y, rows);
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    const int x1 = SamplerAxis<kWrapX>::next(x0, cols);
    const int y1 = SamplerAxis<kWrapY>::next(y0, rows);
    const SamplerWeights w = samplerWeights(x, y, x0, y0);
    const T* r0 = src.ptr<T>(y0);
    const T* r1 = src.ptr<T>(y1);
    const cv::Vec<T, N> p00 = *reinterpret_cast<const cv::Vec<T, N>*>(r0 + x0 * N);
    const cv::Vec<T, N> p10 = *reinterpret_cast<const cv::Vec<T, N>*>(r0 + x1 * N);
    const cv::Vec<T, N> p01 = *reinterpret_cast<const cv::Vec<T, N>*>(r1 + x0 * N);
    const cv::Vec<T, N> p11 = *reinterpret_cast<const cv::Vec<T, N>*>(r1 + x1 * N);
    const int count = channels < N ? channels : N;
    for (int c = 0; c < count; ++c) out[c] = samplerBlend<T>(w, p00[c], p10[c], p01[c], p11[c]);
}

}  // namespace detail

// The eight samplers of one pixel type in slot order: slot = border code + 4 × coordinate code,
// border code 0 clamps both axes, 1 wraps rows, 2 wraps columns, 3 wraps both; coordinate code 0
// is pixels, 1 normalised.
template <class T, int N>
std::array<PixelSampler<T, N>, 8> makeSamplerTable() {
    using detail::sampleBilinear;
    return {sampleBilinear<T, N, false, false, false>, sampleBilinear<T, N, false, true, false>,
            sampleBilinear<T, N, true, false, false>,  sampleBilinear<T, N, true, true, false>,
            sampleBilinear<T, N, false, false, true>,  sampleBilinear<T, N, false, true, true>,
            sampleBilinear<T, N, true, false, true>,   sampleBilinear<T, N, true, true, true>};
}

// Members that other code calls by name (pixel type, convention, x rule, y rule).
// 2 × float maps, pixels.
void sampleMapClamp(const cv::Mat& map, const cv::Vec2f& point, cv::Vec2f& out, int channels);  // clamp, clamp
void sampleMapWrapX(const cv::Mat& map, const cv::Vec2f& point, cv::Vec2f& out, int channels);  // wrap, clamp
void sampleMapWrapY(const cv::Mat& map, const cv::Vec2f& point, cv::Vec2f& out, int channels);  // clamp, wrap
// 2 × float maps, normalised, wrap, clamp.
void sampleMapWrapXNorm(const cv::Mat& map, const cv::Vec2f& point, cv::Vec2f& out, int channels);
// Float images, pixels.
void sampleBilinearClamp32F(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<float, 1>& out, int channels);
void sampleBilinearWrapX32F(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<float, 1>& out, int channels);
void sampleBilinearWrapY32F(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<float, 1>& out, int channels);
void sampleBilinearWrapX32FC3(const cv::Mat& src, const cv::Vec2f& point, cv::Vec3f& out, int channels);
// 3 × float, normalised, wrap, clamp.
void sampleBilinearWrapXNorm32FC3(const cv::Mat& src, const cv::Vec2f& point, cv::Vec3f& out, int channels);
// 8-bit images, pixels, wrap, clamp.
void sampleBilinearWrapX8U(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<uint8_t, 1>& out, int channels);
void sampleBilinearWrapX8UC2(const cv::Mat& src, const cv::Vec2f& point, cv::Vec2b& out, int channels);
void sampleBilinearWrapX8UC3(const cv::Mat& src, const cv::Vec2f& point, cv::Vec3b& out, int channels);
// Normalised, clamp, clamp.
void sampleBilinearNormClamp8UC2(const cv::Mat& src, const cv::Vec2f& point, cv::Vec2b& out, int channels);
void sampleBilinearNormClamp16S(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<int16_t, 1>& out, int channels);
void sampleBilinearClamp8U(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<uint8_t, 1>& out, int channels);
void sampleBilinearClamp8UC3(const cv::Mat& src, const cv::Vec2f& point, cv::Vec3b& out, int channels);

}  // namespace vel
