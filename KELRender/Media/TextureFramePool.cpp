/*
 * Cycles through a fixed ring of slots whose frames are made by the first loader that accepts each
 * sample. A caller checks CanReuse, calls ResetPool when the group does not fit, loads into
 * GetCurrentSlot and then calls Advance. No slots exist until the first ResetPool with a non-zero
 * slot count.
 */
#include "Media/TextureFramePool.h"

#include "editor2/MediaSample.h"
#include "llog/llog.h"

namespace kelrender {

TextureFramePool::TextureFramePool(size_t slotCount, const Loaders& loaders)
    : slotCount_(slotCount), loaders_(loaders) {}

TextureFramePool::~TextureFramePool() { ReleaseAll(); }

void TextureFramePool::ReleaseAll() {
    for (auto& slot : slots_) {
        for (auto& entry : slot) {
            // The entry holds its own reference to the loader, so this does not depend on the
            // loader list.
            if (entry.loader) entry.loader->ReleaseTextureFrame(entry);
        }
    }
    slots_.clear();
}

std::shared_ptr<TextureLoader> TextureFramePool::FindLoader(const std::shared_ptr<vel::MediaSample>& sample) const {
    for (const auto& loader : loaders_) {
        if (loader && loader->CanLoad(sample)) return loader;
    }
    return nullptr;
}

bool TextureFramePool::CanReuse(const Samples& samples) const {
    if (slots_.empty() || current_ >= slots_.size()) return false;
    const auto& slot = slots_[current_];
    if (slot.size() != samples.size()) return false;
    for (size_t i = 0; i < samples.size(); ++i) {
        const TextureFrameEntry& entry = slot[i];
        // A loader switched on or off hands the sample to another one.
        if (FindLoader(samples[i]) != entry.loader) return false;
        if (entry.loader && !entry.loader->CanReuse(entry.frame, samples[i])) return false;
    }
    return true;
}

// Appends one entry per sample, so the slot must be empty on entry; a blank entry keeps later
// indices in step with the samples.
void TextureFramePool::FillSlot(std::vector<TextureFrameEntry>& slot, const Samples& samples) const {
    slot.reserve(samples.size());
    for (const auto& sample : samples) {
        std::shared_ptr<TextureLoader> loader = FindLoader(sample);
        if (loader) {
            slot.push_back({loader->CreateTextureFrame(sample), loader});
        } else {
            const AVFrame* frame = sample ? sample->GetFrame().get() : nullptr;
            LLOG(ERROR) << "Unsupported format " << (frame ? frame->format : -1);
            slot.push_back({});
        }
    }
}

void TextureFramePool::ResetPool(const Samples& samples) {
    ReleaseAll();
    if (slotCount_ == 0) return;
    slots_.resize(slotCount_);
    for (auto& slot : slots_) FillSlot(slot, samples);
}

void TextureFramePool::ReleaseAllButLast() {
    if (slotCount_ < 2 || slots_.size() != slotCount_) return;
    // Advance has already moved on, so the last loaded slot is the one before current_: with 3
    // slots and current_ 0, (0 + 3 - 1) % 3 = 2. Adding slotCount_ avoids unsigned wrap-around at
    // 0.
    const size_t last = (current_ + slotCount_ - 1) % slotCount_;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (i == last) continue;
        for (auto& entry : slots_[i]) {
            if (entry.loader) entry.loader->ReleaseTextureFrame(entry);
        }
        // The slot itself stays in the ring, empty, which is how FillReleased recognises it.
        slots_[i].clear();
    }
}

void TextureFramePool::FillReleased(const Samples& samples) {
    // A slot that was filled holds an entry per sample, loadable or not.
    for (auto& slot : slots_) {
        if (slot.empty()) FillSlot(slot, samples);
    }
}

std::vector<TextureFrameEntry>& TextureFramePool::GetCurrentSlot() {
    LLOG_CHECK(current_ < slots_.size()) << "texture frame pool has no slot " << current_;
    return slots_[current_];
}

void TextureFramePool::Advance() {
    if (slotCount_ > 0) current_ = (current_ + 1) % slotCount_;
}

}  // namespace kelrender
