#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vel_testing {

// An 8-bit RGB picture, rows top to bottom, no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3, 0) {}
    uint8_t* Pixel(int x, int y) { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
    const uint8_t* Pixel(int x, int y) const { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

// Bilinear sample at a continuous position (pixel i spans [i, i+1)); positions outside are
// clamped to the edge, or wrapped horizontally when wrapX is set.
void SampleBilinear(const Image& image, double x, double y, bool wrapX, float out[3]);

// Peak signal-to-noise ratio in dB over the pixels whose mask entry is nonzero (all pixels
// with an empty mask); infinity for identical pictures.
double Psnr(const Image& a, const Image& b, const std::vector<uint8_t>& mask);

// Runs body(rowBegin, rowEnd) over [0, rows) on up to `threads` threads (0: hardware count).
template <class Body>
void ParallelRows(int rows, int threads, const Body& body);

}  // namespace vel_testing

#include "footage/ParallelRows.inl"
