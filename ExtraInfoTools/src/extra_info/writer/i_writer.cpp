#include "extra_info/writer/i_writer.h"

#include <algorithm>
#include <limits>

namespace extra_info {

IWriter::IWriter(IOSource* source, TrailerInfo* state) : source_(source), state_(state) {
    uint64_t length = 0;
    if (state_->base == 0 && source_->Open(&length) == 0) state_->base = static_cast<int64_t>(length);
}

int32_t IWriter::WriteFrame(FrameInfo&, std::istream&) { return -1; }

int64_t IWriter::TrailerEnd() {
    if (state_->total == 0) {
        // The file may have changed since the base was taken; a new trailer starts at its end.
        uint64_t length = 0;
        if (source_->Open(&length) == 0) state_->base = static_cast<int64_t>(length);
    }
    return state_->base + state_->total;
}

int32_t IWriter::ReadTrailer(int64_t offset, int64_t length, std::vector<uint8_t>* bytes) {
    if (offset < 0 || length < 0 || length > std::numeric_limits<int32_t>::max()) return -1;
    bytes->resize(static_cast<size_t>(length));
    return source_->Read(bytes->data(), static_cast<int32_t>(length), state_->base + offset);
}

int32_t IWriter::RewriteFrom(int64_t position, const std::vector<uint8_t>& bytes) {
    const int64_t old_end = state_->base + state_->total;
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (position < 0 || position > old_end || size > std::numeric_limits<int32_t>::max()) return -1;

    // Keep what the new bytes will cover, to put it back if the rewrite fails.
    std::vector<uint8_t> saved(static_cast<size_t>(std::min(size, old_end - position)));
    if (!saved.empty()) {
        if (int32_t rc = source_->Read(saved.data(), static_cast<int32_t>(saved.size()), position)) return rc;
    }
    auto restore = [&] {
        if (!saved.empty()) source_->Write(saved.data(), static_cast<int32_t>(saved.size()), position);
        if (position + size > old_end || saved.empty()) source_->Truncate(old_end);
    };

    if (size > 0) {
        // Without a trailer the bytes are appended, which also creates a missing file.
        const int64_t at = state_->total == 0 && position == old_end ? -1 : position;
        if (int32_t rc = source_->Write(bytes.data(), static_cast<int32_t>(size), at)) {
            restore();
            return rc;
        }
    }
    // Cut last, once the new trailer is complete in front of the old end.
    if (position + size < old_end) {
        if (int32_t rc = source_->Truncate(position + size)) {
            restore();
            return rc;
        }
    }
    return 0;
}

}  // namespace extra_info
