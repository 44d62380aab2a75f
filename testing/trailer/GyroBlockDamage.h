// Damage of a camera file's gyroscope block as a careless copy or a bad card makes it: a run of
// text written over bytes of the block, the file's length kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel_testing {

// Where the gyroscope frame's payload lies in the file, as byte offsets [begin, end).
struct ByteRange {
    int64_t begin = 0;
    int64_t end = 0;
};

// The gyroscope frame of the file's trailer; false when the file has none.
bool GyroBlockOf(const std::string& path, ByteRange* block);

// `count` ranges of `length` bytes inside the block, from a fixed seed: the first and the last
// samples, whole samples and cuts through a sample's readings among them.
std::vector<ByteRange> SeededDamageRanges(const ByteRange& block, int64_t length, int count, uint32_t seed);

// Overwrites the range of `source` with English text and writes the result to `target`.
bool WriteWithTextOver(const std::string& source, const ByteRange& range, const std::string& target);

// Rewrites only the samples' times of the block (their first 8 bytes): `time(i, n, t)` for sample i
// of n whose time was t, the readings kept.
bool WriteWithTimes(const std::string& source, const ByteRange& block,
                    const std::function<int64_t(size_t i, size_t n, int64_t t)>& time, const std::string& target);

}  // namespace vel_testing
