/*
 * Edits a version-2 trailer by building its new end in memory and handing it to a single
 * RewriteFrom call. Appending and replacing both go through WriteAt and differ in the start
 * position: the current total for an append, the indexed offset for a replacement. Changes to the
 * gyroscope frame first read the metadata block, because it has to come last again. Frame index
 * and total change only after the rewrite returned 0, so after an error they still describe the
 * old trailer.
 */
#include "extra_info/writer/v2_writer.h"

#include <limits>

#include "extra_info/trailer_layout.h"
#include "llog/llog.h"

namespace extra_info {

using namespace layout;

int32_t V2Writer::WriteFrame(FrameInfo& info, const void* data, int32_t length) {
    if (!data || length <= 0) {
        LLOG(ERROR) << "write frame error.";
        return -1;
    }
    if (info.type != kMetadataType && info.type != kGyroType) return -1;
    // Called for its side effect: while the total is 0 it moves the base to the source's current
    // length, and WriteAt computes its position from that base.
    TrailerEnd();
    return WriteAt(state_->total, info, data, length);
}

int32_t V2Writer::ReplaceFrame(FrameInfo& info, const void* data, int32_t length) {
    if (length == 0) return EraseFrame(info.type);
    auto indexed = state_->frames.find(info.type);
    if (indexed == state_->frames.end()) return WriteFrame(info, data, length);
    if (!data || length < 0) {
        LLOG(ERROR) << "write frame error.";
        return -1;
    }
    if (info.type != kMetadataType && info.type != kGyroType) return -1;
    TrailerEnd();
    return WriteAt(indexed->second.offset, info, data, length);
}

int32_t V2Writer::EraseFrame(uint8_t type) {
    auto erased = state_->frames.find(type);
    if (erased == state_->frames.end()) return 0;
    // Readers find the gyroscope block only through the metadata block behind it.
    if (type == kMetadataType && state_->frames.count(kGyroType) != 0) {
        LLOG(ERROR) << "rewrite refused: the gyroscope block cannot be found without the metadata block.";
        return -1;
    }
    TrailerEnd();
    const int64_t start = erased->second.offset;
    // The metadata block closes the trailer and must follow a removed gyroscope block down.
    std::vector<uint8_t> block;
    if (type == kGyroType) {
        if (int32_t rc = ReadMetadataBlock(&block)) return rc;
        // The metadata block gets new bytes in front of it when it moves down, so they are checked
        // before anything is written.
        if (!block.empty() && LeadInReadsAsGyroRecord(start)) return -1;
    }
    if (int32_t rc = RewriteFrom(state_->base + start, block)) return rc;
    state_->frames.erase(erased);
    // With a 50-byte gyroscope payload at 0 and a 100-byte metadata payload at 94, erasing the
    // gyroscope leaves the metadata at 0 and a total of 140.
    if (!block.empty()) state_->frames[kMetadataType].offset = static_cast<int32_t>(start);
    state_->total = static_cast<int32_t>(start + static_cast<int64_t>(block.size()));
    return 0;
}

int32_t V2Writer::ReadMetadataBlock(std::vector<uint8_t>* block) {
    block->clear();
    auto meta = state_->frames.find(kMetadataType);
    if (meta == state_->frames.end()) return 0;
    return ReadTrailer(meta->second.offset, int64_t(meta->second.size) + kV2MetaRecordSize, block);
}

bool V2Writer::LeadInReadsAsGyroRecord(int64_t start) {
    const int64_t at = state_->base + start - kV2GyroRecordSize;
    uint8_t record[kV2GyroRecordSize];
    // A start too close to the beginning of the source, or a failed read, counts as no match, and
    // so does a size field of 0.
    if (at < 0 || source_->Read(record, kV2GyroRecordSize, at) != 0) return false;
    if (!HasMarker(record + kV2GyroMarkerAt, kGyroMarker) || GetU32(record) == 0) return false;
    LLOG(ERROR) << "rewrite refused: the bytes in front of the metadata block would read as a gyro record.";
    return true;
}

int32_t V2Writer::WriteAt(int64_t start, FrameInfo& info, const void* data, int32_t length) {
    const bool gyro = info.type == kGyroType;
    std::vector<uint8_t> meta_block;
    if (gyro) {
        // A gyroscope block needs the metadata block behind it.
        if (state_->frames.count(kMetadataType) == 0) return -1;
        if (int32_t rc = ReadMetadataBlock(&meta_block)) return rc;
    } else if (state_->frames.count(kGyroType) == 0 && LeadInReadsAsGyroRecord(start)) {
        return -1;
    }
    std::vector<uint8_t> bytes;
    AppendBytes(&bytes, data, static_cast<size_t>(length));
    if (gyro) {
        AppendV2GyroRecord(&bytes, static_cast<uint32_t>(length));
        AppendBytes(&bytes, meta_block.data(), meta_block.size());
    } else {
        AppendV2MetaRecord(&bytes, static_cast<uint32_t>(length));
    }
    // Summed in 64 bits so the limit is checked before the casts to int32_t below.
    const int64_t new_total = start + static_cast<int64_t>(bytes.size());
    if (new_total > std::numeric_limits<int32_t>::max()) {
        LLOG(ERROR) << "write frame error: the trailer would exceed its 32-bit length.";
        return -1;
    }
    if (int32_t rc = RewriteFrom(state_->base + start, bytes)) return rc;

    info.size = length;
    info.offset = static_cast<int32_t>(start);
    state_->frames[info.type] = info;
    // Replacing a 50-byte gyroscope payload at 0 with 60 bytes moves the metadata from 94 to 104.
    if (gyro) state_->frames[kMetadataType].offset = static_cast<int32_t>(start + length + kV2GyroRecordSize);
    state_->total = static_cast<int32_t>(new_total);
    state_->version = 2;
    return 0;
}

}  // namespace extra_info
