// This build has no CUDA compiler: the kernels are missing and every launch answers
// cudaErrorNotSupported.
#include "Media/TextureReader/RgbToYuvKernels.h"

namespace kelrender {
namespace {
constexpr int kCudaErrorNotSupported = 801;
}

bool RgbToYuvKernelsBuilt() { return false; }

int convertRGBA2YUV(unsigned long long, int, int, uint8_t*, int, uint8_t*, int, bool) { return kCudaErrorNotSupported; }

int convertRGBA2YUV(unsigned long long, int, int, uint8_t*, int, uint8_t*, int, uint8_t*, int, bool) {
    return kCudaErrorNotSupported;
}

}  // namespace kelrender
