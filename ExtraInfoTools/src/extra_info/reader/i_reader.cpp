/*
 * Turns a frame type and a position within its payload into an absolute source offset, then reads
 * there or seeks the caller's stream to it. Both ReadFrame overloads rely on Locate, which uses
 * the index in the shared state, so a reader's Open must have filled that first.
 */
#include "extra_info/reader/i_reader.h"

#include "llog/llog.h"

namespace extra_info {

IReader::FramePosition IReader::Locate(uint8_t type, int64_t length, int64_t offset) const {
    FramePosition position;
    if (state_->total <= 0) {
        position.error = "no extra info found.";
        return position;
    }
    auto it = state_->frames.find(type);
    if (it == state_->frames.end()) {
        position.error = "no frame found. type: " + std::to_string(type);
        return position;
    }
    const FrameInfo& frame = it->second;
    // The 64-bit parameters keep the sum of two 32-bit arguments from overflowing. For a frame of
    // 100 bytes, offset 90 with length 20 gives 110 and is refused.
    if (offset < 0 || length < 0 || offset + length > frame.size) {
        position.error = "read frame out of range.";
        return position;
    }
    // Frame offsets count from the trailer's base: base 5000, frame offset 40 and offset 10 give
    // 5050.
    position.absolute = state_->base + frame.offset + offset;
    return position;
}

int32_t IReader::ReadFrame(uint8_t type, std::istream& stream) {
    // Zero length and offset reduce the check to whether the frame is indexed.
    FramePosition position = Locate(type, 0, 0);
    if (!position.error.empty()) {
        LLOG(ERROR) << position.error;
        return -1;
    }
    stream.seekg(position.absolute);
    return 0;
}

int32_t IReader::ReadFrame(uint8_t type, void* buffer, int32_t length, int32_t offset) {
    FramePosition position = Locate(type, length, offset);
    if (!position.error.empty()) {
        LLOG(ERROR) << position.error;
        return -1;
    }
    return source_->Read(buffer, length, position.absolute);
}

int32_t IReader::ReadTrailerStart(void* buffer, uint8_t length) {
    if (length > state_->total) return -1;
    return source_->Read(buffer, length, state_->base);
}

}  // namespace extra_info
