// Launchers of the RGBA to YUV kernels: convert a CUDA texture object over an RGBA8 array into the
// planes of a frame in device memory, on the context current on the calling thread, and return
// once the conversion has finished. Answer a CUDA error code (0: success).
#pragma once

#include <cstdint>

namespace kelrender {

// Whether the kernels were compiled into this build (nvcc was found).
bool RgbToYuvKernelsBuilt();

// NV12.
int convertRGBA2YUV(unsigned long long texture, int width, int height, uint8_t* luma, int lumaPitch, uint8_t* chroma,
                    int chromaPitch, bool fullRange);
// YUV420P.
int convertRGBA2YUV(unsigned long long texture, int width, int height, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                    uint8_t* v, int vPitch, bool fullRange);

}  // namespace kelrender
