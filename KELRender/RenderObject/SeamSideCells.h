// The cells of a stitch grid sorted by the side of the seam band they lie on. A cell whose vertices
// all have the seam weight 1 (lens 0) or 0 (lens 1) gets that weight at every fragment, where the
// stitch program shows that lens alone; a program that only looks that lens up paints the same
// picture there without the blend's work. The rest keep the stitch program.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Gfx/DrawState.h"
#include "Gfx/GfxTypes.h"
#include "Util/ShaderPrograms.h"

namespace Oryol {
class Gfx;
}

namespace kelrender {

class SeamSideCells {
public:
    enum Side { kLens0 = 0, kLens1 = 1, kSeam = 2 };

    // The grid's indices, six a cell, as its mesh was made with them.
    void SetCells(std::vector<uint16_t> indices);
    // The programs of the cells wholly on lens 0's and on lens 1's side.
    void SetLensPipelines(const Oryol::Id& lens0, const Oryol::Id& lens1);
    // Off: every cell goes through the stitch program, the picture the one-lens cells must equal.
    void SetEnabled(bool enabled);
    // On, with both one-lens pipelines made.
    bool IsEnabled() const;
    // Sorts the cells by the sides of their vertices (side(v) for vertex index v) and uploads that
    // order into the mesh's index buffer; false, with the last order kept, when the mesh took its
    // index update this frame already.
    bool Sort(Oryol::Gfx* gfx, const Oryol::Id& mesh, int vertices, const std::function<Side(int)>& side);
    // Whether the last Sort stands for what is drawn now.
    bool IsSorted() const { return sorted_; }
    void Invalidate() { sorted_ = false; }
    // Draws the sorted cells with the one-lens pipelines and the state's own for the seam band, or,
    // unsorted or off, every cell with the state's pipeline: any order of the cells is the whole grid.
    void Draw(Oryol::Gfx* gfx, const Oryol::DrawState& drawState, const void* vs, const UniformBlockInfo& vsBlock,
              const void* fs, const UniformBlockInfo& fsBlock);
    // Cells of the last draw: wholly lens 0, wholly lens 1, in the seam band.
    const int* GetCounts() const { return counts_; }

private:
    std::vector<uint16_t> cells_;
    Oryol::Id lensPipelines_[2];
    bool enabled_ = true;
    std::vector<uint16_t> sortedIndices_;
    int sortedCounts_[3] = {0, 0, 0};
    int counts_[3] = {0, 0, 0};
    bool sorted_ = false;
    int32_t uploadFrame_ = -1;
};

}  // namespace kelrender
