// The flat stickers (the logo among them) blended over the CPU's stitch as the flat sticker program
// draws them after the stitch: its plane of cells over the whole picture with the directions
// interpolated across each triangle, the picture sampled bilinearly in 8-bit steps with its edges
// clamped, and blended by its alpha in 8 bits as the software rasterizer blends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "RenderObject/StickerRenderObject.h"

namespace kelrender {

class CpuStickerOverlay {
public:
    CpuStickerOverlay();
    ~CpuStickerOverlay();

    // Readies the passes for an output of the size: their pictures decoded (kept from frame to frame
    // while they are drawn) and the cells each can reach. False when a pass does not lay the plane
    // over the whole output or its picture does not decode: GL is to draw the picture then.
    bool Prepare(const std::vector<FlatStickerPass>& passes, int width, int height);
    bool Empty() const { return layers_.empty(); }

    // Blends the stickers over output rows r .. r + count - 1 (the top row first), columns x0 .. x1 - 1,
    // of RGBA rows: rows[j * stride + x] is pixel x of row r + j. From several threads at once.
    void Blend(int r, int count, int x0, int x1, uint32_t* rows, int stride) const;

private:
    struct Picture;
    struct Layer;
    void BlendRow(const Layer& layer, int r, int x0, int x1, uint32_t* row, bool avx2) const;

    int width_ = 0;
    int height_ = 0;
    // The plane's cell and the fraction across it of each column's pixel centres (with a vector's
    // slack), and where each column's cell ends.
    std::vector<int> cellOf_;
    std::vector<float> fractionOf_;
    std::vector<int> runEnd_;
    std::vector<std::unique_ptr<Picture>> pictures_;
    std::vector<Layer> layers_;
};

}  // namespace kelrender
