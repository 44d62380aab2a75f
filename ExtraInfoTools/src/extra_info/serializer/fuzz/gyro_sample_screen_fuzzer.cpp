// A gyroscope block streamed through the motion-data screen as the render core reads it from a
// file: in chunks of any size, then Finish, LeftOut and Describe. The first byte picks the chunks,
// the next eight the clip's start time; the rest is the block. What the screen hands on must be
// in time order and bounded by the samples, and its verdict the same as on the whole block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extra_info/serializer/gyro_data_parser.h"

namespace {

constexpr size_t kHeader = 9;
// The render core's own chunk, and small ones that cut the block anywhere.
constexpr size_t kFileChunk = 65536;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const uint8_t choice = data[0];
    int64_t origin = 0;
    std::memcpy(&origin, data + 1, sizeof origin);
    const uint8_t* block = data + kHeader;
    const size_t bytes = size - kHeader;

    // The stabiliser's step across a held stretch, or none.
    extra_info::GyroSampleScreen screen(bytes, (choice & 1) != 0 ? 450 : 0, origin, (choice & 1) != 0 ? "fuzzed" : "");
    std::vector<uint8_t> kept;
    if (!screen.Fault().empty()) {
        // As the readers do: a block of broken samples is not streamed. The whole block's verdict
        // starts alike and may add the first sample it found broken.
        screen.Finish(&kept);
        if (extra_info::GyroSampleFault(block, bytes).rfind(screen.Fault(), 0) != 0) std::abort();
        return 0;
    }
    const size_t n = bytes / extra_info::kGyroSampleSize;
    size_t handed = 0;
    bool hasPrevious = false;
    int64_t previous = 0;
    const auto handOn = [&](const uint8_t* samples, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            int64_t t = 0;
            std::memcpy(&t, samples + i * extra_info::kGyroSampleSize, sizeof t);
            if (hasPrevious && t < previous) std::abort();
            previous = t;
            hasPrevious = true;
        }
        handed += count;
    };
    // Bit 7: the file's chunk; else a size of 1 to 64 samples that bit 6 varies from chunk to chunk.
    uint32_t state = choice;
    size_t chunk = (choice & 0x80) != 0 ? kFileChunk : 1 + ((choice >> 1) & 0x1F);
    for (size_t at = 0; at < n;) {
        const size_t count = chunk < n - at ? chunk : n - at;
        const uint8_t* samples = block + at * extra_info::kGyroSampleSize;
        if (screen.Take(samples, count, &kept)) {
            handOn(samples, count);
        } else {
            handOn(kept.data(), kept.size() / extra_info::kGyroSampleSize);
        }
        at += count;
        if ((choice & 0x40) != 0) {
            state = state * 1103515245u + 12345u;
            chunk = 1 + (state >> 16) % 64;
        }
    }
    screen.Finish(&kept);
    handOn(kept.data(), kept.size() / extra_info::kGyroSampleSize);

    // A sample and the stand-ins across the stretch before it: at most nine for each sample read.
    if (handed > 9 * n) std::abort();
    if (screen.LeftOut().size() > n + 1) std::abort();
    if (!screen.LeftOut().empty() && screen.Describe().empty()) std::abort();
    if (!screen.Finished() || screen.Fault() != extra_info::GyroSampleFault(block, bytes)) std::abort();
    return 0;
}
