#include "extra_info/trailer_info.h"

#include "extra_info/trailer_layout.h"

namespace extra_info {

using namespace layout;

int32_t IsV3Trailer(IOSource* source) {
    uint64_t length = 0;
    if (int32_t rc = source->Open(&length)) return rc;
    uint8_t tail[kV3TailSize];
    // A file shorter than the tail makes this a read before the start, which the source refuses.
    if (int32_t rc = source->Read(tail, kV3TailSize, static_cast<int64_t>(length) - kV3TailSize)) return rc;
    if (!HasMarker(tail + kV3MarkerAt, kMarker) || GetU32(tail + kV3VersionAt) != 3) return kNoTrailer;
    return 0;
}

int32_t IsV2Trailer(IOSource* source) {
    uint64_t length = 0;
    if (int32_t rc = source->Open(&length)) return rc;
    uint8_t record[kV2MetaRecordSize];
    if (source->Read(record, kV2MetaRecordSize, static_cast<int64_t>(length) - kV2MetaRecordSize) != 0) {
        return kNoTrailer;
    }
    if (!HasMarker(record + kV2MetaMarkerAt, kMarker) || GetU32(record + kV2MetaVersionAt) != 2) return kNoTrailer;
    return 0;
}

}  // namespace extra_info
