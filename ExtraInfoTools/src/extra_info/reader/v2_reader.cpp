/*
 * Finds a version 2 trailer by working backwards from the end of the source. The metadata record
 * comes last and gives the size of the payload before it; a gyroscope record may sit right before
 * that payload, with its own payload in front. Open checks both and then publishes version, total,
 * base and frames to the shared state, which ReadFrame and ReadExtraInfo depend on.
 */
#include "extra_info/reader/v2_reader.h"

#include <limits>

#include "extra_info/trailer_layout.h"
#include "llog/llog.h"

namespace extra_info {

using namespace layout;

int32_t V2Reader::Open() {
    uint64_t file_size = 0;
    if (int32_t rc = source_->Open(&file_size)) return rc;
    const int64_t length = static_cast<int64_t>(file_size);
    uint8_t record[kV2MetaRecordSize];
    // In a source shorter than the record the offset is negative, which sources refuse with -1.
    if (int32_t rc = source_->Read(record, kV2MetaRecordSize, length - kV2MetaRecordSize)) return rc;
    const int64_t meta_size = GetU32(record);
    if (!HasMarker(record + kV2MetaMarkerAt, kMarker) || GetU32(record + kV2MetaVersionAt) != 2 || meta_size == 0) {
        return kNoTrailer;
    }
    int64_t total = meta_size + kV2MetaRecordSize;
    // The marker and version say a trailer is there: a size that cannot be its own is damage.
    if (total > length || total > std::numeric_limits<int32_t>::max()) {
        LLOG(ERROR) << "damaged trailer: metadata size " << meta_size << " in a source of " << length << " bytes.";
        return -1;
    }
    FrameInfo meta;
    meta.type = kMetadataType;
    meta.aux = kV2MetadataAux;
    meta.size = static_cast<int32_t>(meta_size);

    FrameInfo gyro;
    bool has_gyro = false;
    uint8_t gyro_record[kV2GyroRecordSize];
    // The gyroscope record would end where the metadata payload starts. With a source of 10000
    // bytes and 500 bytes of metadata, total is 540 and the record would end at 9460.
    const int64_t gyro_record_at = length - total - kV2GyroRecordSize;
    // The block is optional, so no room for it, a failed read, a missing marker or a zero size all
    // mean a trailer with metadata alone.
    if (gyro_record_at >= 0 && source_->Read(gyro_record, kV2GyroRecordSize, gyro_record_at) == 0 &&
        HasMarker(gyro_record + kV2GyroMarkerAt, kGyroMarker) && GetU32(gyro_record) != 0) {
        const int64_t gyro_size = GetU32(gyro_record);
        const int64_t with_gyro = total + gyro_size + kV2GyroRecordSize;
        if (with_gyro > length || with_gyro > std::numeric_limits<int32_t>::max()) {
            LLOG(ERROR) << "damaged trailer: gyro size " << gyro_size << " runs past the start of the source.";
            return -1;
        }
        total = with_gyro;
        // The gyroscope payload now opens the trailer, so the metadata moves behind that payload
        // and its record.
        meta.offset = static_cast<int32_t>(gyro_size + kV2GyroRecordSize);
        gyro.type = kGyroType;
        gyro.aux = kV2GyroAux;
        gyro.size = static_cast<int32_t>(gyro_size);
        has_gyro = true;
    }

    // The state is written after the last check, so a failed Open leaves it as it was.
    state_->version = 2;
    state_->total = static_cast<int32_t>(total);
    state_->base = length - total;
    state_->frames[kMetadataType] = meta;
    if (has_gyro) state_->frames[kGyroType] = gyro;
    return 0;
}

int32_t V2Reader::ReadExtraInfo(void* buffer, uint8_t length) {
    if (state_->total <= 0) {
        LLOG(INFO) << "no extra info found.";
        return -1;
    }
    // These bytes begin with the gyroscope payload when there is one, otherwise with the metadata
    // payload.
    return ReadTrailerStart(buffer, length);
}

}  // namespace extra_info
