/*
 * Binds the bilinear sampler template to concrete pixel types, so that callers can name a sampler
 * instead of indexing a table. Each function passes its arguments straight to
 * detail::sampleBilinear and holds no state. What sets one apart is its template list: element
 * type, channels, wrap x, wrap y, normalised. A function matches the table slot with the same
 * three flags, so changing a flag here moves it to another slot.
 */
#include "remap/PixelSampler.h"

namespace vel {

using detail::sampleBilinear;

void sampleMapClamp(const cv::Mat& map, const cv::Vec2f& point, cv::Vec2f& out, int channels) {
    sampleBilinear<float, 2, false, false, false>(map, point, out, channels);
}

void sampleMapWrapX(const cv::Mat& map, const cv::Vec2f& point, cv::Vec2f& out, int channels) {
    sampleBilinear<float, 2, true, false, false>(map, point, out, channels);
}

void sampleMapWrapY(const cv::Mat& map, const cv::Vec2f& point, cv::Vec2f& out, int channels) {
    sampleBilinear<float, 2, false, true, false>(map, point, out, channels);
}

// The point is scaled by cols - 1 before it is wrapped, so x = 1 reads the last column and does
// not wrap to the first. On 100 columns x = 0.5 becomes 49.5.
void sampleMapWrapXNorm(const cv::Mat& map, const cv::Vec2f& point, cv::Vec2f& out, int channels) {
    sampleBilinear<float, 2, true, false, true>(map, point, out, channels);
}

void sampleBilinearClamp32F(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<float, 1>& out, int channels) {
    sampleBilinear<float, 1, false, false, false>(src, point, out, channels);
}

void sampleBilinearWrapX32F(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<float, 1>& out, int channels) {
    sampleBilinear<float, 1, true, false, false>(src, point, out, channels);
}

// Only rows wrap: with 7 rows, y = 6.5 blends rows 6 and 0 half and half.
void sampleBilinearWrapY32F(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<float, 1>& out, int channels) {
    sampleBilinear<float, 1, false, true, false>(src, point, out, channels);
}

void sampleBilinearWrapX32FC3(const cv::Mat& src, const cv::Vec2f& point, cv::Vec3f& out, int channels) {
    sampleBilinear<float, 3, true, false, false>(src, point, out, channels);
}

void sampleBilinearWrapXNorm32FC3(const cv::Mat& src, const cv::Vec2f& point, cv::Vec3f& out, int channels) {
    sampleBilinear<float, 3, true, false, true>(src, point, out, channels);
}

void sampleBilinearWrapX8U(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<uint8_t, 1>& out, int channels) {
    sampleBilinear<uint8_t, 1, true, false, false>(src, point, out, channels);
}

void sampleBilinearWrapX8UC2(const cv::Mat& src, const cv::Vec2f& point, cv::Vec2b& out, int channels) {
    sampleBilinear<uint8_t, 2, true, false, false>(src, point, out, channels);
}

void sampleBilinearWrapX8UC3(const cv::Mat& src, const cv::Vec2f& point, cv::Vec3b& out, int channels) {
    sampleBilinear<uint8_t, 3, true, false, false>(src, point, out, channels);
}

void sampleBilinearNormClamp8UC2(const cv::Mat& src, const cv::Vec2f& point, cv::Vec2b& out, int channels) {
    sampleBilinear<uint8_t, 2, false, false, true>(src, point, out, channels);
}

// Truncation is toward zero, so a blend of -2.5 is stored as -2, not -3.
void sampleBilinearNormClamp16S(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<int16_t, 1>& out, int channels) {
    sampleBilinear<int16_t, 1, false, false, true>(src, point, out, channels);
}

// Takes normalised points, unlike sampleBilinearClamp32F, which takes pixels: x = 1 is the last
// column here.
void sampleBilinearClamp8U(const cv::Mat& src, const cv::Vec2f& point, cv::Vec<uint8_t, 1>& out, int channels) {
    sampleBilinear<uint8_t, 1, false, false, true>(src, point, out, channels);
}

void sampleBilinearClamp8UC3(const cv::Mat& src, const cv::Vec2f& point, cv::Vec3b& out, int channels) {
    sampleBilinear<uint8_t, 3, false, false, true>(src, point, out, channels);
}

}  // namespace vel
