#pragma once

// Byte layout of both trailer versions (all integers little-endian). Internal to the
// readers and writers.

#include <cstdint>
#include <cstring>
#include <vector>

namespace extra_info {
namespace layout {

constexpr char kMarker[] = "8db42d694ccc418790edff439fe026bf";
constexpr char kGyroMarker[] = "9c792b1ac55c40418d36ffb0d1d16b58";
constexpr int32_t kMarkerSize = 32;

// Version 3: frames of {payload, 6-byte header {aux, type, uint32 size}}, then a 72-byte
// tail {32 zero bytes, uint32 total, uint32 version 3, marker}.
constexpr int32_t kV3HeaderSize = 6;
constexpr int32_t kV3TailSize = 72;
constexpr int32_t kV3TotalAt = 32;
constexpr int32_t kV3VersionAt = 36;
constexpr int32_t kV3MarkerAt = 40;

// Version 2: [gyro payload, 44-byte record {uint32 size, 8 zero bytes, gyro marker}]
// metadata payload, 40-byte record {uint32 size, uint32 version 2, marker}.
constexpr int32_t kV2MetaRecordSize = 40;
constexpr int32_t kV2MetaVersionAt = 4;
constexpr int32_t kV2MetaMarkerAt = 8;
constexpr int32_t kV2GyroRecordSize = 44;
constexpr int32_t kV2GyroMarkerAt = 12;

constexpr uint8_t kMetadataType = 1;
constexpr uint8_t kGyroType = 3;
constexpr uint8_t kV2MetadataAux = 2;
constexpr uint8_t kV2GyroAux = 1;

inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline bool HasMarker(const uint8_t* p, const char* marker) { return std::memcmp(p, marker, kMarkerSize) == 0; }

inline void AppendBytes(std::vector<uint8_t>* out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

inline void AppendV3Header(std::vector<uint8_t>* out, uint8_t aux, uint8_t type, uint32_t size) {
    uint8_t header[kV3HeaderSize] = {aux, type};
    PutU32(header + 2, size);
    AppendBytes(out, header, sizeof(header));
}

inline void AppendV3Tail(std::vector<uint8_t>* out, uint32_t total) {
    uint8_t tail[kV3TailSize] = {};
    PutU32(tail + kV3TotalAt, total);
    PutU32(tail + kV3VersionAt, 3);
    std::memcpy(tail + kV3MarkerAt, kMarker, kMarkerSize);
    AppendBytes(out, tail, sizeof(tail));
}

inline void AppendV2MetaRecord(std::vector<uint8_t>* out, uint32_t size) {
    uint8_t record[kV2MetaRecordSize] = {};
    PutU32(record, size);
    PutU32(record + kV2MetaVersionAt, 2);
    std::memcpy(record + kV2MetaMarkerAt, kMarker, kMarkerSize);
    AppendBytes(out, record, sizeof(record));
}

inline void AppendV2GyroRecord(std::vector<uint8_t>* out, uint32_t size) {
    uint8_t record[kV2GyroRecordSize] = {};
    PutU32(record, size);
    std::memcpy(record + kV2GyroMarkerAt, kGyroMarker, kMarkerSize);
    AppendBytes(out, record, sizeof(record));
}

}  // namespace layout
}  // namespace extra_info
