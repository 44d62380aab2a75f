// The flat two-lens stitch of the per-frame vertex grid done on the CPU, pixel for pixel what the
// software rasterizer draws from the same vertices: the grid's two triangles a cell, each lens
// sampled bilinearly in 8-bit steps with its edges clamped, the seam blended in floats. Mesa's
// rasterizer takes about 1.4 times as long for the same picture, and here the picture goes from the
// decoded planes to the output format without a GL texture, target or read-back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "RenderObject/DynamicVertexDoubleFisheyeStitchObject.h"

struct AVFrame;

namespace kelrender {

class CpuStickerOverlay;

class CpuFisheyeStitcher {
public:
    CpuFisheyeStitcher();
    ~CpuFisheyeStitcher();

    // RGBA, NV12, YUV420P or YUVJ420P: the formats of the software read-back.
    static bool TakesOutput(int format);

    // Stitches the source (a picture the RGBA converting loader takes, both lenses side by side)
    // into the output frame, whose buffer has the output size, with the overlay's stickers (when
    // given, prepared for that size) blended over it. False when the grid, the source or the output
    // does not fit.
    bool Stitch(const CpuStitchGrid& grid, const AVFrame& source, AVFrame& out,
                const CpuStickerOverlay* overlay = nullptr);

    // A test's refusal of the stitch threads' starts (numbered from 1 in each stitcher), as the
    // system refuses them when memory runs out; nullptr: none.
    static void SetThreadStartFailureForTesting(std::function<bool(int thread)> fails);

private:
    // The source converted to RGBA, kept from frame to frame.
    std::vector<uint32_t> rgba_;
    // The scratch planes of a full-range NV12 output.
    std::shared_ptr<AVFrame> planar_;
    // Each band's rows and points, kept so that a frame makes no fresh pages.
    struct BandBuffers;
    std::vector<std::unique_ptr<BandBuffers>> bands_;
    // The threads that stitch the bands, made at the first picture.
    class Workers;
    std::unique_ptr<Workers> workers_;
};

}  // namespace kelrender
