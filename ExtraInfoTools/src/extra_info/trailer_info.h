#pragma once

#include <cstdint>
#include <map>

#include "extra_info/io_source.h"

namespace extra_info {

// The source holds no trailer of the version asked for.
constexpr int32_t kNoTrailer = -50000;

// One entry of the frame index, and the record a caller passes when writing a frame.
struct FrameInfo {
    uint8_t type = 0;
    uint8_t aux = 0;     // kept with the frame; for metadata 1 means protobuf, else JSON
    int32_t offset = 0;  // payload start, relative to the trailer's base
    int32_t size = 0;    // payload size
};

// The trailer state one IOTool shares between its reader and its writer.
struct TrailerInfo {
    int64_t base = 0;     // absolute offset of the trailer's first byte (0: not yet known)
    int32_t version = 0;  // 2 or 3 once a trailer was read or written
    int32_t total = 0;    // trailer length in bytes (0: no trailer)
    std::map<uint8_t, FrameInfo> frames;
};

// 0 when the source ends in a version-3 tail, kNoTrailer when not, or the source's code.
int32_t IsV3Trailer(IOSource* source);
// 0 when the source ends in a version-2 metadata record, kNoTrailer when not (also when
// the record cannot be read), or the code of a failed Open.
int32_t IsV2Trailer(IOSource* source);

}  // namespace extra_info
