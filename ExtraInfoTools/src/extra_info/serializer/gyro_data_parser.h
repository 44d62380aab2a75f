#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "extra_info/serializer/metadata_serializer.h"

namespace extra_info {

// One gyroscope sample as it lies in a frame: 56 bytes, packed, little-endian. The render core
// and the stabiliser read the accelerations before the angular rates, so the file has them so.
struct GyroSample {
    int64_t timestamp;
    double ax, ay, az;  // accelerations
    double gx, gy, gz;  // angular rates
};
constexpr size_t kGyroSampleSize = 56;
static_assert(sizeof(GyroSample) == kGyroSampleSize, "gyro sample layout");

// Why packed samples cannot be a camera's: bytes that do not make whole samples, a reading that is
// not finite or beyond any sensor's range, a time that goes back or jumps. Empty when they can be.
std::string GyroSampleFault(const uint8_t* bytes, size_t size);

// Absolute timestamp, then "_" and each of the six readings in field order, in the stream's
// number format.
std::ostream& operator<<(std::ostream& out, const GyroSample& sample);

// The samples of a gyroscope frame with a read cursor. The raw form takes the payload as
// packed samples; the decoding form lets a GyroDataSerializer unpack it first.
class GyroDataParser {
public:
    explicit GyroDataParser(int64_t start_timestamp);
    explicit GyroDataParser(std::shared_ptr<GyroDataSerializer> decoder);
    virtual ~GyroDataParser();

    bool Parse(const std::vector<uint8_t>& payload);

    std::vector<uint8_t>& Samples() { return samples_; }
    const std::vector<uint8_t>& Samples() const { return samples_; }
    int64_t Count() const { return count_; }
    // GyroSampleFault of the samples as stored.
    std::string Fault() const;
    // The time origin: given to the raw form, else the decoder's time offset; 0 is unset.
    int64_t StartTimestamp() const { return start_timestamp_; }
    // The decoder's gyroscope data type code; -1 until one was delivered.
    int32_t DataType() const { return type_; }
    int32_t Cursor() const { return cursor_; }
    int64_t CurrentTime() const { return current_time_; }

    bool NextSample(GyroSample* sample);
    bool SeekToIndex(int64_t index);
    bool SeekToTime(int64_t time);
    // Repeats the samples end to end (each copy shifted by the span plus 3) or cuts them to
    // exactly n; returns the start time of the last copy. Needs at least one sample.
    int64_t RepeatToCount(uint64_t n);
    // One text line per sample, times relative to the start timestamp.
    void DumpToFile(const std::string& path) const;

private:
    GyroSample SampleAt(int64_t index) const;

    std::vector<uint8_t> samples_;
    int64_t count_ = 0;
    int64_t start_timestamp_ = 0;
    int32_t type_ = -1;
    int32_t cursor_ = 0;
    int64_t current_time_ = 0;
    std::shared_ptr<GyroDataSerializer> decoder_;
};

}  // namespace extra_info
