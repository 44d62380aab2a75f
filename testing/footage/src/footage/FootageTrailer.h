#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extra_info/serializer/metadata_serializer.h"

namespace vel_testing {

// Records of the trailer's sample frames, packed and little-endian as the files hold them.
#pragma pack(push, 1)
// One gyroscope sample: camera-clock time (milliseconds), the accelerometer triple (g) and the
// gyroscope triple (rad/s), in the order the stabiliser reads them.
struct TrailerGyroRecord {
    int64_t time;
    double accel[3];
    double gyro[3];
};
// The exposure time (seconds) of the frame that starts at `time`.
struct TrailerExposureRecord {
    int64_t time;
    double exposure;
};
#pragma pack(pop)
static_assert(sizeof(TrailerGyroRecord) == 56, "gyro record layout");
static_assert(sizeof(TrailerExposureRecord) == 16, "exposure record layout");

// Everything a trailer may carry. Empty parts are not written.
struct TrailerContent {
    extra_info::MetadataMap metadata;
    std::vector<TrailerGyroRecord> gyro;
    int64_t gyroTimeOffset = 0;  // version 2: the gyroscope message's time offset
    int32_t gyroDataType = 0;    // version 2: the gyroscope message's data type
    std::vector<TrailerExposureRecord> exposure;
    std::vector<int64_t> framePts;   // camera-clock time of each video frame
    std::vector<uint8_t> thumbnail;  // JPEG
};

// Appends a trailer to the file through the project's trailer writer. Version 3 holds every
// part (protobuf metadata, aux byte 1); version 2 holds the metadata as its JSON document and
// the gyroscope samples as their protobuf message, and nothing else. False with a message on
// failure.
bool AppendTrailer(const std::string& path, const TrailerContent& content, int version, std::string* error);

// The gyroscope message's data type whose stabiliser kind matches the camera's gyro code.
int32_t GyroDataTypeFor(int gyroCode);

}  // namespace vel_testing
