/*
 * Regroups a grid's triangles by seam side so that each group can be drawn with its own pipeline.
 * SetCells stores the original indices, Sort classifies them and uploads the new order, and Draw
 * walks the groups in that same order. Whenever no valid sort stands, Draw falls back to the whole
 * grid with the state's own pipeline.
 */
#include "RenderObject/SeamSideCells.h"

#include <utility>

#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"

namespace kelrender {

void SeamSideCells::SetCells(std::vector<uint16_t> indices) {
    cells_ = std::move(indices);
    sorted_ = false;
    // New cells may belong to a new mesh, so an upload in the current frame is allowed again.
    uploadFrame_ = -1;
}

void SeamSideCells::SetLensPipelines(const Oryol::Id& lens0, const Oryol::Id& lens1) {
    lensPipelines_[0] = lens0;
    lensPipelines_[1] = lens1;
}

void SeamSideCells::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) sorted_ = false;
}

bool SeamSideCells::IsEnabled() const { return enabled_ && lensPipelines_[0].IsValid() && lensPipelines_[1].IsValid(); }

bool SeamSideCells::Sort(Oryol::Gfx* gfx, const Oryol::Id& mesh, int vertices, const std::function<Side(int)>& side) {
    const int32_t frame = gfx->FrameIndex();
    if (frame == uploadFrame_ || !mesh.IsValid()) return false;
    std::vector<Side> sides(size_t(vertices > 0 ? vertices : 0));
    // Neighbouring cells share vertices, so each side is worked out once here and looked up below.
    for (int v = 0; v < vertices; ++v) sides[size_t(v)] = side(v);
    std::vector<uint16_t> bySide[3];
    for (size_t cell = 0; cell + 6 <= cells_.size(); cell += 6) {
        // A cell keeps a lens side just while all six indices agree. If five are kLens0 and one is
        // kLens1 or kSeam, it goes to the seam group, as does a cell with an index beyond the
        // given vertices.
        Side s = cells_[cell] < sides.size() ? sides[cells_[cell]] : kSeam;
        for (size_t k = 1; k < 6 && s != kSeam; ++k) {
            const uint16_t v = cells_[cell + k];
            if (v >= sides.size() || sides[v] != s) s = kSeam;
        }
        bySide[s].insert(bySide[s].end(), cells_.begin() + ptrdiff_t(cell), cells_.begin() + ptrdiff_t(cell + 6));
    }
    sortedIndices_.clear();
    for (int s = 0; s < 3; ++s) {
        sortedCounts_[s] = int(bySide[s].size() / 6);
        sortedIndices_.insert(sortedIndices_.end(), bySide[s].begin(), bySide[s].end());
    }
    gfx->UpdateIndices(mesh, sortedIndices_.data(), int(sortedIndices_.size() * sizeof(uint16_t)));
    uploadFrame_ = frame;
    sorted_ = true;
    return true;
}

void SeamSideCells::Draw(Oryol::Gfx* gfx, const Oryol::DrawState& drawState, const void* vs,
                         const UniformBlockInfo& vsBlock, const void* fs, const UniformBlockInfo& fsBlock) {
    if (!sorted_ || !IsEnabled()) {
        counts_[kLens0] = counts_[kLens1] = 0;
        counts_[kSeam] = int(cells_.size() / 6);
        DrawStitch(gfx, drawState, vs, vsBlock, fs, fsBlock);
        return;
    }
    Oryol::DrawState state = drawState;
    // The order matches the Side values and the upload order in Sort. All three programs receive
    // the same uniform blocks.
    const Oryol::Id pipelines[3] = {lensPipelines_[0], lensPipelines_[1], drawState.Pipeline};
    int first = 0;
    for (int s = 0; s < 3; ++s) {
        counts_[s] = sortedCounts_[s];
        const int count = sortedCounts_[s] * 6;
        if (count == 0) continue;
        state.Pipeline = pipelines[s];
        // Sorted counts of 10, 4 and 6 cells give groups starting at index 0, 60 and 84.
        const Oryol::PrimitiveGroup group(first, count);
        DrawStitch(gfx, state, vs, vsBlock, fs, fsBlock, &group);
        first += count;
    }
}

}  // namespace kelrender
