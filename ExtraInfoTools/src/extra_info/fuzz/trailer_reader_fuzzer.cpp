// Fuzzes the trailer readers with arbitrary file bytes, then rewrites frames of whatever
// was read and checks that a fresh reader finds exactly what the writer's index says, and
// that a refused rewrite left the file as it was.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "extra_info/io_tool.h"
#include "extra_info/memory_source.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Every indexed frame must lie inside the source and read back.
void ReadEveryFrame(extra_info::IOTool& tool, size_t source_size) {
    for (int type = 0; type < 256; ++type) {
        extra_info::FrameInfo info;
        if (tool.ReadFrameInfo(uint8_t(type), info) != 0) continue;
        const int64_t start = tool.GetBaseOffset() + info.offset;
        Require(info.offset >= 0 && info.size >= 0 && start + info.size <= int64_t(source_size));
        std::vector<uint8_t> payload(size_t(info.size) + 1);
        Require(tool.ReadFrame(uint8_t(type), payload.data(), info.size, 0) == 0);
        Require(tool.ReadFrame(uint8_t(type), payload.data(), info.size + 1, 0) == -1);
    }
}

std::vector<uint8_t> Contents(extra_info::MemorySource& source) {
    uint64_t size = 0;
    source.Open(&size);
    std::vector<uint8_t> bytes(size);
    if (size > 0) Require(source.Read(bytes.data(), int32_t(size), 0) == 0);
    return bytes;
}

// Runs one rewrite; false when it was refused, which must not have changed a byte.
bool Rewrite(extra_info::MemorySource& source, const std::function<int32_t()>& change) {
    const std::vector<uint8_t> before = Contents(source);
    if (change() == 0) return true;
    Require(Contents(source) == before);
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    extra_info::MemorySource source(data, int32_t(size));
    extra_info::IOTool tool(&source);
    if (tool.SetupReader() != 0) return 0;
    ReadEveryFrame(tool, size);

    // Rewrite the metadata frame and erase one frame chosen by the input.
    const uint8_t payload[] = {1, 2, 3, 4, 5, 6, 7};
    extra_info::FrameInfo info;
    info.type = 1;
    info.aux = 1;
    const int32_t length = int32_t(size % sizeof(payload)) + 1;
    if (!Rewrite(source, [&] { return tool.WriteFrameCurrentVersion(info, payload, length); })) return 0;
    if (size > 0 && !Rewrite(source, [&] { return tool.EraseFrame(data[0] % 8); })) return 0;

    uint64_t new_size = 0;
    source.Open(&new_size);
    ReadEveryFrame(tool, new_size);
    // A version-2 trailer whose only frame was the metadata frame has nothing left to be found by.
    extra_info::FrameInfo meta;
    if (tool.GetVersion() == 2 && tool.ReadFrameInfo(1, meta) != 0) return 0;
    extra_info::IOTool fresh(&source);
    Require(fresh.SetupReader() == 0);
    for (int type = 0; type < 256; ++type) {
        extra_info::FrameInfo mine, found;
        if (tool.ReadFrameInfo(uint8_t(type), mine) != 0) continue;
        Require(fresh.ReadFrameInfo(uint8_t(type), found) == 0);
        Require(tool.GetBaseOffset() + mine.offset == fresh.GetBaseOffset() + found.offset);
        Require(mine.size == found.size);
    }
    return 0;
}
