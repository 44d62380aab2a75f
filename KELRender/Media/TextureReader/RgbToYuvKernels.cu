#include "Media/TextureReader/RgbToYuvKernels.h"

#include <cuda_runtime.h>

#include "Media/TextureReader/RgbToYuv.h"

__constant__ float kRgb2Yuv_bt601_video_range[9] = {KEL_RGB2YUV_BT601_VIDEO_RANGE};
__constant__ float kRgb2Yuv_bt601_full_range[9] = {KEL_RGB2YUV_BT601_FULL_RANGE};

namespace {

using kelrender::rgb2yuv::ConvertPixel;
using kelrender::rgb2yuv::PixelOf;
using kelrender::rgb2yuv::Rgb;
using kelrender::rgb2yuv::YuvPlanes;

struct TextureFetch {
    cudaTextureObject_t texture;
    __device__ Rgb operator()(int x, int y) const {
        const uchar4 c = tex2D<uchar4>(texture, float(x) + 0.5f, float(y) + 0.5f);
        return Rgb{float(c.x), float(c.y), float(c.z)};
    }
};

__device__ void Convert(const float* matrix, bool fullRange, cudaTextureObject_t texture, int width, int height,
                        const YuvPlanes& planes) {
    int x = 0;
    int y = 0;
    const long long thread = (long long)blockIdx.x * blockDim.x + threadIdx.x;
    if (!PixelOf(thread, width, height, &x, &y)) return;
    ConvertPixel(TextureFetch{texture}, matrix, fullRange, x, y, width, height, planes);
}

}  // namespace

__global__ void rgb2nv12(uint8_t* luma, uint8_t* chroma, cudaTextureObject_t texture, int width, int height,
                         int lumaPitch, int chromaPitch) {
    Convert(kRgb2Yuv_bt601_video_range, false, texture, width, height,
            YuvPlanes{luma, chroma, nullptr, lumaPitch, chromaPitch, 0});
}

__global__ void rgb2nv12_fullrange(uint8_t* luma, uint8_t* chroma, cudaTextureObject_t texture, int width, int height,
                                   int lumaPitch, int chromaPitch) {
    Convert(kRgb2Yuv_bt601_full_range, true, texture, width, height,
            YuvPlanes{luma, chroma, nullptr, lumaPitch, chromaPitch, 0});
}

__global__ void rgb2yuv420p(uint8_t* y, uint8_t* u, uint8_t* v, cudaTextureObject_t texture, int width, int height,
                            int yPitch, int uPitch, int vPitch) {
    Convert(kRgb2Yuv_bt601_video_range, false, texture, width, height, YuvPlanes{y, u, v, yPitch, uPitch, vPitch});
}

__global__ void rgb2yuvj420p(uint8_t* y, uint8_t* u, uint8_t* v, cudaTextureObject_t texture, int width, int height,
                             int yPitch, int uPitch, int vPitch) {
    Convert(kRgb2Yuv_bt601_full_range, true, texture, width, height, YuvPlanes{y, u, v, yPitch, uPitch, vPitch});
}

namespace kelrender {

bool RgbToYuvKernelsBuilt() { return true; }

int convertRGBA2YUV(unsigned long long texture, int width, int height, uint8_t* luma, int lumaPitch, uint8_t* chroma,
                    int chromaPitch, bool fullRange) {
    const dim3 block(rgb2yuv::kThreadsPerBlock, 1, 1);
    const dim3 grid(rgb2yuv::BlockCount(width, height), 1, 1);
    if (grid.x > 0) {
        if (fullRange) {
            rgb2nv12_fullrange<<<grid, block>>>(luma, chroma, texture, width, height, lumaPitch, chromaPitch);
        } else {
            rgb2nv12<<<grid, block>>>(luma, chroma, texture, width, height, lumaPitch, chromaPitch);
        }
    }
    cudaDeviceSynchronize();
    return int(cudaGetLastError());
}

int convertRGBA2YUV(unsigned long long texture, int width, int height, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                    uint8_t* v, int vPitch, bool fullRange) {
    const dim3 block(rgb2yuv::kThreadsPerBlock, 1, 1);
    const dim3 grid(rgb2yuv::BlockCount(width, height), 1, 1);
    if (grid.x > 0) {
        if (fullRange) {
            rgb2yuvj420p<<<grid, block>>>(y, u, v, texture, width, height, yPitch, uPitch, vPitch);
        } else {
            rgb2yuv420p<<<grid, block>>>(y, u, v, texture, width, height, yPitch, uPitch, vPitch);
        }
    }
    cudaDeviceSynchronize();
    return int(cudaGetLastError());
}

}  // namespace kelrender
