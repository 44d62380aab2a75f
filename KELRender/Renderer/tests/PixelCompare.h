// RGBA pictures of the renderer tests as pixel rows, and how far two of them differ.
#pragma once

#include <cstdlib>
#include <cstring>

#include "LoaderTestSupport.h"

namespace vel_testing {

// An RGBA frame's pixels, top row first.
inline vel_testing::Pixels RgbaPixels(const AVFrame& frame) {
    vel_testing::Pixels pixels(size_t(frame.width) * size_t(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(static_cast<void*>(&pixels[size_t(y) * size_t(frame.width)]),
                    frame.data[0] + size_t(y) * size_t(frame.linesize[0]), size_t(frame.width) * 4);
    }
    return pixels;
}

// Mean difference of the colour channels of two pictures of one size.
inline double MeanDifference(const vel_testing::Pixels& a, const vel_testing::Pixels& b) {
    if (a.size() != b.size() || a.empty()) return 255.0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int k = 0; k < 3; ++k) sum += std::abs(int(a[i][k]) - int(b[i][k]));
    }
    return sum / (3.0 * double(a.size()));
}

}  // namespace vel_testing
