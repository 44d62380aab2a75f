// The cores this process may run on and the memory free for it, and the thread counts and queue
// depths the export and the preview size themselves from. Every such count is decided here, so
// that a machine of another size, or a process limited with taskset, gets counts of its own.
#pragma once

#include <cstdint>
#include <optional>

namespace knife {

class MachineBudget {
public:
    // The counts below were measured on 16 cores; they scale from there.
    static constexpr int kReferenceCores = 16;

    // cores: at least 1. availableBytes: 0 when unknown, which bounds nothing.
    MachineBudget(int cores, int64_t availableBytes);

    // This process's machine: the cores of its affinity mask (so taskset limits it) and the
    // kernel's MemAvailable; or the machine a test set with SetCurrentForTesting.
    static MachineBudget Current();
    // A test's machine for Current() (nullopt: the real one again).
    static void SetCurrentForTesting(std::optional<MachineBudget> machine);

    int Cores() const { return cores_; }
    int64_t AvailableBytes() const { return availableBytes_; }

    // x264's thread count for a software encode of the picture: 0 (x264's automatic count,
    // which follows the affinity too) below 3840x1920.
    int EncoderThreads(int width, int height) const;
    // Threads of the CPU stitch, the calling thread included, and the bands of rows they share.
    int StitchThreads() const;
    int StitchBands() const;
    // Threads of one preview decoder.
    int PreviewDecodeThreads() const;
    // Threads of an export's source decoder.
    int ExportDecodeThreads() const;
    // Units waiting at each stage of an export of the picture (render and writer queues).
    int ExportQueueLength(int width, int height) const;

private:
    int cores_;
    int64_t availableBytes_;
};

// The parsed helpers of Current(), apart for tests: the "MemAvailable" line of a /proc/meminfo
// text in bytes (0 when missing), and the cores of the affinity mask (hardware threads when the
// mask cannot be read; at least 1).
int64_t MemAvailableBytes(const char* meminfo);
int UsableCores();

}  // namespace knife
