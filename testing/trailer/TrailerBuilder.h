#pragma once

// Camera-file trailers for tests, built byte by byte from the trailer layout on their own
// (independent of the writers under test), plus damaged forms of them.

#include <cstdint>
#include <string>
#include <vector>

namespace vel_testing {

using Bytes = std::vector<uint8_t>;

struct TestFrame {
    uint8_t type = 0;
    uint8_t aux = 0;
    Bytes payload;
};

// Deterministic payload bytes; different seeds give different contents.
Bytes PatternBytes(size_t size, uint32_t seed);
Bytes Concat(const Bytes& a, const Bytes& b);

// Version 3 pieces: header {aux, type, uint32 size} and the 72-byte tail.
Bytes V3Header(uint8_t aux, uint8_t type, uint32_t size);
Bytes V3Tail(uint32_t total, uint32_t version = 3);
// Frames in file order (the last one is the newest), each followed by its header, then the tail.
Bytes V3Trailer(const std::vector<TestFrame>& frames);

// Version 2 pieces: the 40-byte metadata record and the 44-byte gyroscope record.
Bytes V2MetaRecord(uint32_t size, uint32_t version = 2);
Bytes V2GyroRecord(uint32_t size);
// [gyro payload, gyro record] metadata payload, metadata record.
Bytes V2Trailer(const Bytes& metadata, const Bytes* gyro = nullptr);

enum class Damage {
    kFrameSizePastStart,   // a frame header's size reaches before the trailer's first byte
    kNegativeFrameSize,    // a frame header's size is negative as a signed 32-bit value
    kTotalLargerThanFile,  // the tail's total exceeds the whole file
    kTotalBelowTail,       // the tail's total is smaller than the tail itself
    kShorterThanTail,      // the file is shorter than the smallest trailer record
    kGyroSizePastStart,    // version 2: the gyroscope record's size reaches before the file
};
// A whole small file (some media bytes, then the damaged trailer) of the given version.
Bytes DamagedFile(int version, Damage damage);
std::string DamageName(Damage damage);

}  // namespace vel_testing
