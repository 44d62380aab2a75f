/*
 * Reads colours between pixels of 8-bit RGB pictures and compares two pictures by signal-to-noise
 * ratio.
 */
#include "footage/Image.h"

#include "footage/PictureCompare.h"

#include <cmath>
#include <stdexcept>

namespace vel_testing {

void SampleBilinear(const Image& image, double x, double y, bool wrapX, float out[3]) {
    // Pixel centres lie at i + 0.5, so the shift makes a centre return its pixel unchanged: x =
    // 3.5 gives x0 = 3 and ax = 0.
    const double fx = x - 0.5;
    const double fy = y - 0.5;
    int x0 = int(std::floor(fx));
    int y0 = int(std::floor(fy));
    const float ax = float(fx - x0);
    const float ay = float(fy - y0);
    int x1 = x0 + 1;
    int y1 = y0 + 1;
    const int w = image.width;
    const int h = image.height;
    if (wrapX) {
        // C++ remainders can be negative, hence the second modulo: with w = 8, column -1 becomes
        // 7.
        x0 = ((x0 % w) + w) % w;
        x1 = ((x1 % w) + w) % w;
    } else {
        x0 = std::min(std::max(x0, 0), w - 1);
        x1 = std::min(std::max(x1, 0), w - 1);
    }
    y0 = std::min(std::max(y0, 0), h - 1);
    y1 = std::min(std::max(y1, 0), h - 1);
    const uint8_t* p00 = image.Pixel(x0, y0);
    const uint8_t* p10 = image.Pixel(x1, y0);
    const uint8_t* p01 = image.Pixel(x0, y1);
    const uint8_t* p11 = image.Pixel(x1, y1);
    for (int c = 0; c < 3; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * ax;
        const float bottom = p01[c] + (p11[c] - p01[c]) * ax;
        out[c] = top + (bottom - top) * ay;
    }
}

double Psnr(const Image& a, const Image& b, const std::vector<uint8_t>& mask) {
    // The byte vectors alone cannot tell a 2x3 picture from a 3x2 one, so the shape is checked
    // here.
    if (a.width != b.width || a.height != b.height) throw std::invalid_argument("PSNR of pictures of different sizes");
    return PictureCompare::Psnr(a.rgb, b.rgb, 3, mask);
}

}  // namespace vel_testing
