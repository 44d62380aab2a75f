/*
 * Finds the gyroscope block of a camera file and writes damaged copies of the file. GyroBlockOf
 * gives the block's place, SeededDamageRanges picks parts of it, and the two writers load the
 * whole source, change bytes in memory and save them under the target name, so the length and
 * everything outside the range stay as they were.
 */
#include "GyroBlockDamage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"

namespace vel_testing {

bool GyroBlockOf(const std::string& path, ByteRange* block) {
    extra_info::FileSource source(path);
    extra_info::IOTool tool(&source);
    // The reader must be set up before the frame lookup and the base offset are used.
    if (tool.SetupReader() != 0) return false;
    extra_info::FrameInfo info;
    if (tool.ReadFrameInfo(3, info) != 0 || info.size <= 0) return false;
    // The frame's offset counts from the trailer's base, so the base is added to get a position in
    // the file. `block` is untouched on failure.
    block->begin = tool.GetBaseOffset() + info.offset;
    block->end = block->begin + info.size;
    return true;
}

std::vector<ByteRange> SeededDamageRanges(const ByteRange& block, int64_t length, int count, uint32_t seed) {
    std::vector<ByteRange> ranges;
    const int64_t size = block.end - block.begin;
    length = std::min(length, size);
    if (count <= 0 || length <= 0) return ranges;
    // For a block [1000, 1560) with length 100, the fixed ranges are [1000, 1100) and [1460,
    // 1560); the rest start 0 to 460 bytes in, both included, and may overlap.
    ranges.push_back({block.begin, block.begin + length});
    if (count > 1) ranges.push_back({block.end - length, block.end});
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> start(0, size - length);
    while (static_cast<int>(ranges.size()) < count) {
        const int64_t at = block.begin + start(random);
        ranges.push_back({at, at + length});
    }
    return ranges;
}

namespace {
// One sample: an 8-byte time, then its readings.
constexpr int64_t kSampleBytes = 56;
}  // namespace

bool WriteWithTimes(const std::string& source, const ByteRange& block,
                    const std::function<int64_t(size_t i, size_t n, int64_t t)>& time, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in.eof() && in.fail()) return false;
    if (block.begin < 0 || block.end > static_cast<int64_t>(bytes.size()) || block.begin > block.end) return false;
    // Rounds down: a block of 120 bytes has 2 samples, and its last 8 bytes are kept.
    const size_t n = static_cast<size_t>((block.end - block.begin) / kSampleBytes);
    for (size_t i = 0; i < n; ++i) {
        char* at = bytes.data() + block.begin + static_cast<int64_t>(i) * kSampleBytes;
        int64_t t = 0;
        // Copied through memcpy since a sample may start at any address.
        std::memcpy(&t, at, sizeof t);
        t = time(i, n, t);
        std::memcpy(at, &t, sizeof t);
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool WriteWithTextOver(const std::string& source, const ByteRange& range, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in.eof() && in.fail()) return false;
    if (range.begin < 0 || range.end > static_cast<int64_t>(bytes.size()) || range.begin > range.end) return false;
    static const std::string kText =
        "The quick brown fox jumps over the lazy dog; notes copied over the card by mistake. ";
    // The text starts afresh at the range's beginning and repeats until it is filled.
    for (int64_t i = range.begin; i < range.end; ++i) bytes[size_t(i)] = kText[size_t(i - range.begin) % kText.size()];
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace vel_testing
