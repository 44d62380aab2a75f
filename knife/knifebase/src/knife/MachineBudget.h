// The cores this process may run on and the memory free for it, and the thread counts and queue
// depths the export and the preview size themselves from. Every such count is decided here, so
// that a machine of another size, a process limited with taskset or one in a container with a CPU
// quota or a memory limit gets counts of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace knife {

class MachineBudget {
public:
    // The counts below were measured on 16 cores; they scale from there.
    static constexpr int kReferenceCores = 16;

    // cores: at least 1. availableBytes: 0 when unknown, which bounds nothing. addressSpaceBytes:
    // what an address-space limit (RLIMIT_AS) leaves, 0 without one; it bounds the available bytes
    // too, and the threads, whose stacks and allocator arenas count against it.
    MachineBudget(int cores, int64_t availableBytes, int64_t addressSpaceBytes = 0);

    // The whole text of a file of the machine's description, nullopt when it cannot be read.
    using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

    // This process's machine (FromFiles of the real files and UsableCores), or the machine a test
    // set with SetCurrentForTesting.
    static MachineBudget Current();
    // The machine the files describe: `cores`, bounded by the CPU quota of the process's control
    // groups, and the kernel's MemAvailable, bounded by what their memory limits leave. The groups
    // are those of "/proc/self/cgroup" where "/proc/self/mountinfo" mounts them: cgroup v2
    // ("cpu.max", "memory.max" less the memory in use), v1 where mounted ("cpu.cfs_quota_us" over
    // "cpu.cfs_period_us", "memory.limit_in_bytes" less the memory in use); each group's ancestors
    // bound it too. The address-space limit ("/proc/self/limits") less the process's mapped size
    // ("/proc/self/status") bounds both. Files that cannot be read bound nothing, so a system
    // without them (one that is not Linux) gets `cores` and unknown memory.
    static MachineBudget FromFiles(int cores, const FileReader& read);
    // A test's machine for Current() (nullopt: the real one again).
    static void SetCurrentForTesting(std::optional<MachineBudget> machine);

    int Cores() const { return cores_; }
    int64_t AvailableBytes() const { return availableBytes_; }
    int64_t AddressSpaceBytes() const { return addressSpaceBytes_; }

    // x264's thread count for a software encode of the picture: below 3840x1920 0 (x264's
    // automatic count, which follows the affinity), or that count's share of a CPU quota that
    // leaves fewer cores than the affinity.
    int EncoderThreads(int width, int height) const;
    // The address space an export of the picture maps once its encoder opens, with that many
    // x264 threads (0: x264's automatic count); more than AddressSpaceBytes() does not fit.
    int64_t ExportAddressBytes(int width, int height, int encoderThreads) const;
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
    int AutomaticEncoderThreads() const;

    int cores_;
    int64_t availableBytes_;
    int64_t addressSpaceBytes_;
    // A CPU quota leaves fewer cores than the affinity mask, which automatic counts go by.
    bool quotaBelowAffinity_ = false;
};

// Under an address-space limit, bounds the allocator's per-thread arenas (glibc reserves 64 MiB
// of address space for each, one per thread up to eight a core) to what the limit leaves, so that
// the reservations of idle arenas do not take the room the pictures need. Call it before threads
// start; without a limit it changes nothing. Returns the arenas allowed, 0 when unbounded.
int FitAllocatorToAddressSpace(const MachineBudget& machine);

// The parsed helpers of Current(), apart for tests: the "MemAvailable" line of a /proc/meminfo
// text in bytes (0 when missing); the cores of the process's affinity mask, the main thread's that
// taskset sets and new threads inherit, whichever thread asks (HardwareCores where there is no
// mask); and the hardware threads the standard library reports (at least 1).
int64_t MemAvailableBytes(const char* meminfo);
int UsableCores();
int HardwareCores();

}  // namespace knife
