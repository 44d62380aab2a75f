/*
 * Edits a version-3 trailer through one routine, Rewrite, which finds where the change starts,
 * collects the frames to keep behind it, adds the new frame and a fresh tail, and passes
 * everything to RewriteFrom in one call. Frame index, total and version are updated only once that
 * call returned 0. WriteFrame leaves an earlier frame of the same type in the bytes and points the
 * index at the new one, whereas ReplaceFrame drops the indexed one.
 */
#include "extra_info/writer/v3_writer.h"

#include <algorithm>
#include <limits>

#include "extra_info/trailer_layout.h"
#include "llog/llog.h"

namespace extra_info {

using namespace layout;

int32_t V3Writer::WriteFrame(FrameInfo& info, const void* data, int32_t length) {
    if (!data || length <= 0) {
        LLOG(ERROR) << "write frame error.";
        return -1;
    }
    return Rewrite(false, 0, &info, data, length);
}

int32_t V3Writer::EraseFrame(uint8_t type) {
    if (state_->frames.count(type) == 0) return 0;
    // A tail is written even when no frame remains, so erasing a lone frame at offset 0 leaves a
    // total of 72, not 0.
    return Rewrite(true, type, nullptr, nullptr, 0);
}

int32_t V3Writer::ReplaceFrame(FrameInfo& info, const void* data, int32_t length) {
    if (length == 0) return EraseFrame(info.type);
    if (!data || length < 0) {
        LLOG(ERROR) << "write frame error.";
        return -1;
    }
    return Rewrite(true, info.type, &info, data, length);
}

int32_t V3Writer::Rewrite(bool erase, uint8_t erase_type, FrameInfo* info, const void* data, int32_t length) {
    // Must run first, as it can move the base while the total is 0; end - old_total below then
    // gives the current base.
    const int64_t end = TrailerEnd();
    const int64_t old_total = state_->total;
    const int64_t frames_end = old_total > 0 ? old_total - kV3TailSize : 0;  // where the old tail starts

    // The rewrite starts at the erased frame, or at the old tail when nothing is erased.
    int64_t start = frames_end;
    int64_t block_from = frames_end;
    int64_t block_end = frames_end;
    auto erased = erase ? state_->frames.find(erase_type) : state_->frames.end();
    if (erased != state_->frames.end()) {
        start = erased->second.offset;
        // Frames after the erased one move down as one block, headers and stale copies included.
        block_from = std::numeric_limits<int64_t>::max();
        block_end = start;
        for (const auto& entry : state_->frames) {
            const FrameInfo& frame = entry.second;
            if (frame.offset <= start) continue;
            block_from = std::min<int64_t>(block_from, frame.offset);
            block_end = std::max<int64_t>(block_end, int64_t(frame.offset) + frame.size + kV3HeaderSize);
        }
        // When no indexed frame follows the erased one, block_from still holds its maximum; this
        // makes the block empty.
        if (block_from > block_end) block_from = block_end;
        if (start < 0 || block_end > frames_end) {
            LLOG(ERROR) << "erase frame error: the index does not match the trailer.";
            return -1;
        }
    }

    const int64_t block_size = block_end - block_from;
    const int64_t added = info ? int64_t(length) + kV3HeaderSize : 0;
    // Payloads of 10 bytes at 0 and 20 bytes at 16 give a total of 42 + 72 = 114. Replacing the
    // first with 5 bytes moves a 26-byte block to 0 and adds 11, so the new total is 109.
    const int64_t new_total = start + block_size + added + kV3TailSize;
    if (new_total > std::numeric_limits<int32_t>::max()) {
        LLOG(ERROR) << "write frame error: the trailer would exceed its 32-bit length.";
        return -1;
    }

    std::vector<uint8_t> bytes;
    // ReadTrailer resizes the vector to the block, so it has to come before the appends.
    if (block_size > 0) {
        if (int32_t rc = ReadTrailer(block_from, block_size, &bytes)) return rc;
    }
    bytes.reserve(static_cast<size_t>(block_size + added + kV3TailSize));
    if (info) {
        AppendBytes(&bytes, data, static_cast<size_t>(length));
        AppendV3Header(&bytes, info->aux, info->type, static_cast<uint32_t>(length));
    }
    AppendV3Tail(&bytes, static_cast<uint32_t>(new_total));
    if (int32_t rc = RewriteFrom(end - old_total + start, bytes)) return rc;

    // The source now holds the new trailer: bring the index in step.
    if (erased != state_->frames.end()) {
        // Erasing and shifting come before the new frame is stored, because its offset is already
        // final and it may have the erased type.
        state_->frames.erase(erased);
        for (auto& entry : state_->frames) {
            if (entry.second.offset > start) entry.second.offset -= static_cast<int32_t>(block_from - start);
        }
    }
    if (info) {
        info->size = length;
        info->offset = static_cast<int32_t>(start + block_size);
        state_->frames[info->type] = *info;
    }
    state_->total = static_cast<int32_t>(new_total);
    state_->version = 3;
    return 0;
}

}  // namespace extra_info
