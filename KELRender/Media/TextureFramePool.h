// Recycles the texture frames of a video texture: a fixed number of slots, each with one frame per
// sample of a group, filled in turn, so a slot is loaded again only after every other slot was.
// Frames are made anew only when a group no longer fits the current slot.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Media/TextureLoader.h"

namespace kelrender {

class TextureFramePool {
public:
    using Loaders = std::vector<std::shared_ptr<TextureLoader>>;
    using Samples = std::vector<std::shared_ptr<vel::MediaSample>>;

    // The loaders are tried in list order; the list must outlive the pool.
    TextureFramePool(size_t slotCount, const Loaders& loaders);
    ~TextureFramePool();
    TextureFramePool(const TextureFramePool&) = delete;
    TextureFramePool& operator=(const TextureFramePool&) = delete;

    // The current slot fits the group: same number of samples, each still loadable into its frame.
    bool CanReuse(const Samples& samples) const;
    // Rebuilds every slot for the group; the current slot stays where it was.
    void ResetPool(const Samples& samples);
    std::vector<TextureFrameEntry>& GetCurrentSlot();
    void Advance();
    // Lets go of every slot but the one loaded last, which the picture on screen may still be drawn
    // from: their frames are freed unless held elsewhere.
    void ReleaseAllButLast();
    // Makes frames for the group in the slots let go of; the others stay as they are.
    void FillReleased(const Samples& samples);

    size_t GetSlotCount() const { return slotCount_; }
    size_t GetCurrentIndex() const { return current_; }

private:
    void ReleaseAll();
    void FillSlot(std::vector<TextureFrameEntry>& slot, const Samples& samples) const;
    std::shared_ptr<TextureLoader> FindLoader(const std::shared_ptr<vel::MediaSample>& sample) const;

    const size_t slotCount_;
    const Loaders& loaders_;
    size_t current_ = 0;
    std::vector<std::vector<TextureFrameEntry>> slots_;
};

}  // namespace kelrender
