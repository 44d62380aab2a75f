// RGBA to YUV (BT.601, video or full range) one pixel at a time, and the launch geometry of the
// conversion kernels: one thread per source pixel in blocks of 512. Built by the host compiler (the
// CPU path and its tests) and by nvcc (the kernels), so that both run the same arithmetic.
#pragma once

#include <cstdint>

#if defined(__CUDACC__)
#define KEL_HOST_DEVICE __host__ __device__
#else
#define KEL_HOST_DEVICE
#endif

// Rows give Y, U and V from (R, G, B) in 0..255, before the offsets (Y 16 or 0, U and V 128).
#define KEL_RGB2YUV_BT601_VIDEO_RANGE \
    0.256788f, 0.504129f, 0.097906f, -0.148223f, -0.290993f, 0.439216f, 0.439216f, -0.367788f, -0.071427f
#define KEL_RGB2YUV_BT601_FULL_RANGE 0.299f, 0.587f, 0.114f, -0.168736f, -0.331264f, 0.5f, 0.5f, -0.418688f, -0.081312f

namespace kelrender {
namespace rgb2yuv {

constexpr int kThreadsPerBlock = 512;

// Rounded up, so that every pixel gets a thread; threads past the last pixel do nothing.
KEL_HOST_DEVICE inline int BlockCount(int width, int height) {
    const long long pixels = (long long)width * (long long)height;
    return pixels <= 0 ? 0 : int((pixels + kThreadsPerBlock - 1) / kThreadsPerBlock);
}

// The pixel of a thread; false for threads past the picture.
KEL_HOST_DEVICE inline bool PixelOf(long long thread, int width, int height, int* x, int* y) {
    if (width <= 0 || thread < 0 || thread >= (long long)width * (long long)height) return false;
    *x = int(thread % width);
    *y = int(thread / width);
    return true;
}

KEL_HOST_DEVICE inline uint8_t ToByte(float value) {
    const float rounded = value + 0.5f;
    return rounded <= 0.f ? uint8_t(0) : rounded >= 255.f ? uint8_t(255) : uint8_t(rounded);
}

struct Rgb {
    float r, g, b;
};

// The output planes. NV12 has u pointing at the interleaved chroma plane and v null.
struct YuvPlanes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int yPitch;
    int uPitch;
    int vPitch;
};

// Y of pixel (x, y); for the top-left pixel of each 2 x 2 block also its chroma, from the block's
// mean (pixels past the right or bottom edge repeat the edge). fetch(x, y) answers the Rgb there.
template <typename Fetch>
KEL_HOST_DEVICE inline void ConvertPixel(const Fetch& fetch, const float* matrix, bool fullRange, int x, int y,
                                         int width, int height, const YuvPlanes& out) {
    const Rgb c = fetch(x, y);
    const float yOffset = fullRange ? 0.f : 16.f;
    out.y[y * out.yPitch + x] = ToByte(matrix[0] * c.r + matrix[1] * c.g + matrix[2] * c.b + yOffset);
    if ((x & 1) || (y & 1)) return;
    const int x1 = x + 1 < width ? x + 1 : x;
    const int y1 = y + 1 < height ? y + 1 : y;
    const Rgb c01 = fetch(x1, y);
    const Rgb c10 = fetch(x, y1);
    const Rgb c11 = fetch(x1, y1);
    const float r = (c.r + c01.r + c10.r + c11.r) * 0.25f;
    const float g = (c.g + c01.g + c10.g + c11.g) * 0.25f;
    const float b = (c.b + c01.b + c10.b + c11.b) * 0.25f;
    const uint8_t u = ToByte(matrix[3] * r + matrix[4] * g + matrix[5] * b + 128.f);
    const uint8_t v = ToByte(matrix[6] * r + matrix[7] * g + matrix[8] * b + 128.f);
    if (out.v == nullptr) {
        uint8_t* uv = out.u + (y / 2) * out.uPitch + 2 * (x / 2);
        uv[0] = u;
        uv[1] = v;
    } else {
        out.u[(y / 2) * out.uPitch + x / 2] = u;
        out.v[(y / 2) * out.vPitch + x / 2] = v;
    }
}

}  // namespace rgb2yuv
}  // namespace kelrender
