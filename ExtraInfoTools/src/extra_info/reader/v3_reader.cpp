#include "extra_info/reader/v3_reader.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

#include "extra_info/trailer_layout.h"
#include "llog/llog.h"

namespace extra_info {

using namespace layout;

namespace {
// Far above the handful of frames any camera writes; a longer chain is damage.
constexpr int32_t kV3MaxFrames = 4096;
// Bytes read at once while walking the headers back from the tail.
constexpr int64_t kV3WalkWindow = 8192;
}  // namespace

int32_t V3Reader::Open() {
    uint64_t file_size = 0;
    if (int32_t rc = source_->Open(&file_size)) return rc;
    const int64_t length = static_cast<int64_t>(file_size);
    uint8_t tail[kV3TailSize];
    if (int32_t rc = source_->Read(tail, kV3TailSize, length - kV3TailSize)) return rc;
    const int64_t total = GetU32(tail + kV3TotalAt);
    if (!HasMarker(tail + kV3MarkerAt, kMarker) || GetU32(tail + kV3VersionAt) != 3 || total == 0) {
        return kNoTrailer;
    }
    // The marker and version say a trailer is there: a length that cannot be its own is damage.
    if (total < kV3TailSize || total > length || total > std::numeric_limits<int32_t>::max()) {
        LLOG(ERROR) << "damaged trailer: total length " << total << " in a source of " << length << " bytes.";
        return -1;
    }
    const int64_t base = length - total;

    // Newest frame first, so the first occurrence of a type found is the current one. Headers are
    // read through a window that ends at the cursor, so a chain of small frames costs a few reads.
    std::map<uint8_t, FrameInfo> found;
    std::vector<uint8_t> window;
    int64_t window_start = 0;  // absolute offset of window[0]
    int64_t cursor = length - kV3TailSize;
    int32_t headers = 0;
    while (length - cursor < total) {
        if (cursor - kV3HeaderSize < base) {
            LLOG(ERROR) << "damaged trailer: frame header before the trailer's start.";
            return -1;
        }
        if (++headers > kV3MaxFrames) {
            LLOG(ERROR) << "too many frames in trailer";
            return -1;
        }
        if (cursor - kV3HeaderSize < window_start || cursor > window_start + int64_t(window.size())) {
            const int64_t start = std::max(base, cursor - kV3WalkWindow);
            window.resize(static_cast<size_t>(cursor - start));
            if (int32_t rc = source_->Read(window.data(), static_cast<int32_t>(window.size()), start)) return rc;
            window_start = start;
        }
        const uint8_t* header = window.data() + (cursor - kV3HeaderSize - window_start);
        cursor -= kV3HeaderSize;
        const int64_t size = GetU32(header + 2);
        if (size > std::numeric_limits<int32_t>::max() || cursor - size < base) {
            LLOG(ERROR) << "damaged trailer: frame of type " << int(header[1]) << " and size " << size
                        << " runs past the trailer's start.";
            return -1;
        }
        cursor -= size;
        FrameInfo frame;
        frame.aux = header[0];
        frame.type = header[1];
        frame.offset = static_cast<int32_t>(cursor - base);
        frame.size = static_cast<int32_t>(size);
        found.emplace(frame.type, frame);
    }

    state_->version = 3;
    state_->total = static_cast<int32_t>(total);
    state_->base = base;
    for (const auto& entry : found) state_->frames.emplace(entry);  // earlier entries stay
    return 0;
}

int32_t V3Reader::ReadExtraInfo(void* buffer, uint8_t length) {
    if (state_->total <= 0) {
        LLOG(ERROR) << "no extra info found.";
        return -1;
    }
    return ReadTrailerStart(buffer, length);
}

}  // namespace extra_info
