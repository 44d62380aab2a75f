/*
 * Pins the thread counts and queue lengths that knife::MachineBudget derives from cores, available
 * bytes and an optional limit on address space. Budgets are built from invented numbers, from
 * invented /proc and /sys files through FromFiles, or from the real machine through Current. Zero
 * available bytes stands for unknown memory and bounds nothing, which is why a machine with
 * nothing left reports 1 byte instead. The affinity mask and the machine set for testing outlast a
 * test, so the tests that change them on the main thread put them back.
 */
#include "knife/MachineBudget.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace {

// The cast comes before the shift, so products such as 16 * kGiB are computed in 64 bits.
constexpr int64_t kGiB = int64_t(1) << 30;

struct Machine {
    int cores;
    int64_t bytes;
};

// On 16 cores with room the counts are the ones measured there; fewer cores get fewer threads
// (the encoder its share of the cores, at least three for every four and four), more cores more
// encoder threads; little memory bounds the encoder's threads and the queues.
TEST(MachineBudgetTest, CountsFollowTheCoresAndTheMemory) {
    struct Case {
        Machine machine;
        // encodeSmall is the answer just below 3840x1920, where 0 leaves the count to the encoder.
        // The bands are three for each stitch thread.
        int encode4k, encode6k, encodeSmall, stitchThreads, stitchBands, previewDecode, exportDecode, queue4k, queue6k;
    };
    // With enough memory the encoder columns come to 13 and 14 sixteenths of the cores, rounded
    // up: 12 cores give 9.75 and 10.5, so 10 and 11 threads. Preview decoding gets half the cores,
    // from 1 to 6, and export decoding one thread for every 16 cores, at least 1. In the rows with
    // little memory, 2 GiB leaves half, about 1074 MB, for the encoder, which holds seven threads
    // of 149 MB. Stitching and decoding do not shrink with memory.
    const Case cases[] = {
        {{4, 16 * kGiB}, 4, 4, 0, 4, 12, 2, 1, 2, 2},
        {{8, 16 * kGiB}, 7, 7, 0, 8, 24, 4, 1, 2, 2},
        {{16, 16 * kGiB}, 13, 14, 0, 16, 48, 6, 1, 2, 2},
        {{32, 16 * kGiB}, 26, 28, 0, 32, 96, 6, 2, 2, 2},
        {{1, 16 * kGiB}, 1, 1, 0, 1, 3, 1, 1, 2, 2},
        {{2, 16 * kGiB}, 2, 2, 0, 2, 6, 1, 1, 2, 2},
        {{12, 16 * kGiB}, 10, 11, 0, 12, 36, 6, 1, 2, 2},
        // Unknown memory bounds nothing.
        {{16, 0}, 13, 14, 0, 16, 48, 6, 1, 2, 2},
        // 1 GiB: half of it holds three x264 threads at 5760x2880 (149 MB each), eight at
        // 3840x1920; a queue's share holds one unit.
        {{16, 1 * kGiB}, 8, 3, 0, 16, 48, 6, 1, 1, 1},
        {{32, 2 * kGiB}, 16, 7, 0, 32, 96, 6, 2, 2, 1},
        {{16, 64 * 1024 * 1024}, 1, 1, 0, 16, 48, 6, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const knife::MachineBudget budget(c.machine.cores, c.machine.bytes);
        SCOPED_TRACE(testing::Message() << c.machine.cores << " cores, " << c.machine.bytes << " bytes");
        EXPECT_EQ(budget.EncoderThreads(3840, 1920), c.encode4k);
        EXPECT_EQ(budget.EncoderThreads(5760, 2880), c.encode6k);
        // Two rows below 1920 are enough to fall under the threshold.
        EXPECT_EQ(budget.EncoderThreads(3840, 1918), c.encodeSmall);
        EXPECT_EQ(budget.StitchThreads(), c.stitchThreads);
        EXPECT_EQ(budget.StitchBands(), c.stitchBands);
        EXPECT_EQ(budget.PreviewDecodeThreads(), c.previewDecode);
        EXPECT_EQ(budget.ExportDecodeThreads(), c.exportDecode);
        EXPECT_EQ(budget.ExportQueueLength(3840, 1920), c.queue4k);
        EXPECT_EQ(budget.ExportQueueLength(5760, 2880), c.queue6k);
    }
}

TEST(MachineBudgetTest, OddInputsGiveUsableCounts) {
    // Cores below 1 count as one, and negative memory becomes 0, that is, unknown.
    const knife::MachineBudget none(0, -5);
    EXPECT_EQ(none.Cores(), 1);
    EXPECT_EQ(none.AvailableBytes(), 0);
    // Empty and negative picture sizes fall under the small-picture rule and give 0 instead of a
    // negative count.
    EXPECT_EQ(none.EncoderThreads(0, 0), 0);
    EXPECT_EQ(none.EncoderThreads(-3840, 1920), 0);
    EXPECT_EQ(none.ExportQueueLength(0, 0), 2);
    const knife::MachineBudget huge(4096, 1024 * kGiB);
    // The upper bounds: 14 sixteenths of 4096 cores would be 3584 encoder threads, and one export
    // decoder for every 16 cores would be 256.
    EXPECT_EQ(huge.EncoderThreads(7680, 3840), 64);
    EXPECT_EQ(huge.PreviewDecodeThreads(), 6);
    EXPECT_EQ(huge.ExportDecodeThreads(), 8);
}

TEST(MachineBudgetTest, ReadsMemAvailable) {
    // The value must come from MemAvailable, not from the similar lines before it, and kB here
    // means 1024 bytes.
    EXPECT_EQ(knife::MemAvailableBytes("MemTotal:       16384000 kB\nMemFree:  1000 kB\nMemAvailable:    8192000 kB\n"),
              int64_t(8192000) * 1024);
    // The last line may lack its line end.
    EXPECT_EQ(knife::MemAvailableBytes("MemAvailable: 12 kB"), 12 * 1024);
    // MemFree does not stand in for a missing MemAvailable. Missing, malformed, empty and null
    // text all give 0, the value for unknown memory.
    EXPECT_EQ(knife::MemAvailableBytes("MemTotal: 5 kB\nMemFree: 3 kB\n"), 0);
    EXPECT_EQ(knife::MemAvailableBytes("MemAvailable: x kB\n"), 0);
    EXPECT_EQ(knife::MemAvailableBytes(""), 0);
    EXPECT_EQ(knife::MemAvailableBytes(nullptr), 0);
}

// The process's affinity counts, not the machine's cores, so that taskset limits the threads.
TEST(MachineBudgetTest, CoresFollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    // Core 0 may be outside the mask the test was started with, so the first allowed core is
    // looked up. The loop ends because a mask that was read successfully has at least one core.
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Both values are taken while the mask is narrow and compared after it is back, so the checks
    // and whatever follows run with the full mask.
    const int cores = knife::UsableCores();
    const knife::MachineBudget current = knife::MachineBudget::Current();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(cores, 1);
    EXPECT_EQ(current.Cores(), 1);
    EXPECT_EQ(knife::UsableCores(), CPU_COUNT(&saved));
    EXPECT_GT(knife::MachineBudget::Current().AvailableBytes(), 0);
}

// A worker that narrows its own mask does not narrow the process: the count is the main thread's,
// which taskset sets and every new thread starts from.
TEST(MachineBudgetTest, CoresAreTheProcesssWhicheverThreadAsks) {
    cpu_set_t process;
    ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
    if (CPU_COUNT(&process) < 2) GTEST_SKIP() << "one core: a narrowed thread looks like the process";
    int workerCores = 0;
    int workerOwn = 0;
    std::thread worker([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        int first = 0;
        while (!CPU_ISSET(first, &process)) ++first;
        CPU_SET(first, &one);
        // On failure workerOwn stays 0 and the assertion after the join fails, so the test cannot
        // pass with a thread that was never narrowed.
        if (sched_setaffinity(0, sizeof one, &one) != 0) return;
        cpu_set_t own;
        sched_getaffinity(0, sizeof own, &own);
        workerOwn = CPU_COUNT(&own);
        workerCores = knife::UsableCores();
    });
    worker.join();
    ASSERT_EQ(workerOwn, 1);
    EXPECT_EQ(workerCores, CPU_COUNT(&process));
}

// The machines of containers, as their files describe them: the CPU quota and the memory limit
// of the process's control groups (v2, v1, nested, another namespace's root) bound the cores of
// the affinity mask and the kernel's free memory. Where the files are missing, as on a system
// without them, the cores given and unknown memory.
TEST(MachineBudgetTest, ControlGroupQuotasAndMemoryLimitsBoundTheMachine) {
    using Files = std::map<std::string, std::string>;
    const std::string meminfo = "MemTotal: 33554432 kB\nMemAvailable: 16777216 kB\n";  // 16 GiB free
    // The fourth field is the group found at the root of the mount and the fifth the directory
    // where it is mounted. Group /box is therefore read at /sys/fs/cgroup/box, while a mount whose
    // root is /docker/abc shows that group directly at /sys/fs/cgroup.
    const std::string unified = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
    // In v1 the cpu and memory controllers have separate mounts, so each limit is looked up below
    // its own. The v2 mount beside them carries no limits in these cases.
    const std::string legacy =
        "36 27 0:32 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
        "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
        "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
        "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
    // Each line gives hierarchy number, controllers and group; the line with 0 and no controllers
    // is the v2 one.
    const std::string legacyGroups = "4:memory:/box\n2:cpu,cpuacct:/box\n0::/\n";
    struct Case {
        const char* machine;
        Files files;
        // Quota divided by period, rounded up and never above the 16 cores passed in: 150000 /
        // 100000 gives 2, 250000 / 100000 gives 3, and 3200000 / 100000 stays at 16.
        int cores;
        // The smallest of the kernel's free memory and what each limit leaves; 0 if nothing is
        // known, 1 if a limit is already exceeded.
        int64_t bytes;
        // x264's threads below 3840x1920 where they differ from its automatic count.
        std::optional<int> smallEncode = std::nullopt;
    };
    // Inactive page cache does not count as used, since the kernel can take it back: in the first
    // case 1 GiB in use less 256 MiB of cache is 768 MiB, and 3 GiB less that remains. Limits of
    // parent groups count as well. For address space it is the soft limit less VmSize, not VmPeak:
    // 4 GiB less 1 GiB leaves 3 GiB. A word such as "max", "unlimited" or "lots" and a negative
    // number set no limit.
    const Case cases[] = {
        {"a 4-core quota and a 3 GiB limit, 1 GiB in use of which 256 MiB page cache",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", unified},
          {"/proc/self/cgroup", "0::/box\n"},
          {"/sys/fs/cgroup/box/cpu.max", "400000 100000\n"},
          {"/sys/fs/cgroup/box/memory.max", "3221225472\n"},
          {"/sys/fs/cgroup/box/memory.current", "1073741824\n"},
          {"/sys/fs/cgroup/box/memory.stat", "anon 805306368\nfile 268435456\ninactive_file 268435456\n"}},
         4,
         3 * kGiB - 768 * 1024 * 1024},
        {"no quota, no limit",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", unified},
          {"/proc/self/cgroup", "0::/box\n"},
          {"/sys/fs/cgroup/box/cpu.max", "max 100000\n"},
          {"/sys/fs/cgroup/box/memory.max", "max\n"},
          {"/sys/fs/cgroup/box/memory.current", "1073741824\n"}},
         16,
         16 * kGiB},
        {"a limit above the free memory",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", unified},
          {"/proc/self/cgroup", "0::/box\n"},
          {"/sys/fs/cgroup/box/memory.max", "68719476736\n"}},
         16,
         16 * kGiB},
        {"the parent's limits bound a group that has none; part of a core is a core",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", unified},
          {"/proc/self/cgroup", "0::/user/job\n"},
          {"/sys/fs/cgroup/user/job/cpu.max", "max 100000\n"},
          {"/sys/fs/cgroup/user/job/memory.max", "max\n"},
          {"/sys/fs/cgroup/user/cpu.max", "150000 100000\n"},
          {"/sys/fs/cgroup/user/memory.max", "1073741824\n"},
          {"/sys/fs/cgroup/user/memory.current", "0\n"}},
         2,
         1 * kGiB},
        {"half a core",
         {{"/proc/self/mountinfo", unified},
          {"/proc/self/cgroup", "0::/\n"},
          {"/sys/fs/cgroup/cpu.max", "50000 100000\n"}},
         1,
         0},
        {"a quota above the affinity mask",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", unified},
          {"/proc/self/cgroup", "0::/box\n"},
          {"/sys/fs/cgroup/box/cpu.max", "3200000 100000\n"}},
         16,
         16 * kGiB},
        {"a container whose mount is its own group (no cgroup namespace)",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", "30 25 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"},
          {"/proc/self/cgroup", "0::/docker/abc\n"},
          {"/sys/fs/cgroup/cpu.max", "800000 100000\n"},
          {"/sys/fs/cgroup/memory.max", "2147483648\n"},
          {"/sys/fs/cgroup/memory.current", "0\n"}},
         8,
         2 * kGiB},
        {"more in use than the limit: the least memory, not unknown memory",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", unified},
          {"/proc/self/cgroup", "0::/box\n"},
          {"/sys/fs/cgroup/box/memory.max", "1073741824\n"},
          {"/sys/fs/cgroup/box/memory.current", "2147483648\n"}},
         16,
         1},
        {"v1: a 2.5-core quota and a 2 GiB limit, 512 MiB in use",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", legacy},
          {"/proc/self/cgroup", legacyGroups},
          {"/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "250000\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"},
          {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "2147483648\n"},
          {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "536870912\n"},
          {"/sys/fs/cgroup/memory/box/memory.stat", "cache 0\ntotal_inactive_file 0\n"}},
         3,
         2 * kGiB - 512 * 1024 * 1024},
        {"v1 without limits",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", legacy},
          {"/proc/self/cgroup", legacyGroups},
          {"/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "-1\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"},
          {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "536870912\n"}},
         16,
         16 * kGiB},
        {"unreadable limits bound nothing",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", unified},
          {"/proc/self/cgroup", "0::/box\n"},
          {"/sys/fs/cgroup/box/cpu.max", "lots\n"},
          {"/sys/fs/cgroup/box/memory.max", "-5\n"}},
         16,
         16 * kGiB},
        {"groups that are not mounted bound nothing",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/cgroup", "0::/box\n"},
          {"/sys/fs/cgroup/box/cpu.max", "100000 100000\n"}},
         16,
         16 * kGiB},
        {"an address-space limit of 4 GiB with 1 GiB mapped",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/limits",
           "Limit                     Soft Limit           Hard Limit           Units     \n"
           "Max stack size            8388608              unlimited            bytes     \n"
           "Max address space         4294967296           unlimited            bytes     \n"},
          {"/proc/self/status", "Name:\tvel_export\nVmPeak:\t 2097152 kB\nVmSize:\t 1048576 kB\n"}},
         16,
         3 * kGiB},
        {"more mapped than the address-space limit: the least memory",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/limits", "Max address space         1073741824           1073741824           bytes\n"},
          {"/proc/self/status", "VmSize:\t 2097152 kB\n"}},
         16,
         1,
         1},
        {"no address-space limit",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/limits", "Max address space         unlimited            unlimited            bytes\n"},
          {"/proc/self/status", "VmSize:\t 1048576 kB\n"}},
         16,
         16 * kGiB},
        {"no files at all", {}, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        // 16 plays the part of the affinity mask's cores. A path that the case does not list reads
        // as a missing file, so a case must name each file it wants to count.
        const knife::MachineBudget budget =
            knife::MachineBudget::FromFiles(16, [&](const std::string& path) -> std::optional<std::string> {
                const auto found = c.files.find(path);
                if (found == c.files.end()) return std::nullopt;
                return found->second;
            });
        EXPECT_EQ(budget.Cores(), c.cores);
        EXPECT_EQ(budget.AvailableBytes(), c.bytes);
        // Below 3840x1920 x264 counts the affinity's cores: a quota that leaves fewer sets its count.
        EXPECT_EQ(budget.EncoderThreads(1920, 960),
                  c.smallEncode.value_or(c.cores < 16 ? std::max(1, c.cores * 3 / 2) : 0));
    }
    // The counts follow: a 4-core, 3 GiB container encodes 5.7K with four threads, not the host's.
    const knife::MachineBudget box(4, 3 * kGiB);
    EXPECT_EQ(box.EncoderThreads(5760, 2880), 4);
    EXPECT_EQ(box.ExportQueueLength(5760, 2880), 2);
    EXPECT_EQ(box.StitchThreads(), 4);
    // 3 GiB of address space bounds what the threads' stacks and arenas may take: ten stitch
    // threads of 16 cores; at 5760x2880, where 3 GiB of memory holds ten encoder threads, an
    // export does not fit even with one.
    const knife::MachineBudget limited(16, 16 * kGiB, 3 * kGiB);
    // The third argument is the address space left, and the lower of it and the memory is what
    // counts as available.
    EXPECT_EQ(limited.AvailableBytes(), 3 * kGiB);
    EXPECT_EQ(limited.StitchThreads(), 10);
    // Half of 3 GiB is about 1611 MB, room for ten threads of 149 MB.
    EXPECT_EQ(knife::MachineBudget(16, 3 * kGiB).EncoderThreads(5760, 2880), 10);
    EXPECT_EQ(limited.EncoderThreads(5760, 2880), 1);
    // The single thread above is therefore a floor and not a count that fits.
    EXPECT_GT(limited.ExportAddressBytes(5760, 2880, 1), limited.AddressSpaceBytes());
    // Under a limit the encoder gets as many threads as the export then fits, never one more.
    for (const int64_t mib : {3500, 3900, 4500, 5400, 6800, 12000}) {
        // These limits start above the 3 GiB of the case before, so here the count returned has to
        // fit at each size. The shift turns MiB into bytes in 64 bits.
        const knife::MachineBudget machine(16, 16 * kGiB, mib << 20);
        for (const auto& [w, h] : {std::pair{5760, 2880}, std::pair{3840, 1920}, std::pair{1920, 960}}) {
            SCOPED_TRACE(testing::Message() << mib << " MiB, " << w << "x" << h);
            const int threads = machine.EncoderThreads(w, h);
            // Zero leaves the count to the encoder, so what has to fit is the need estimated for
            // 0, and there is no next count to compare.
            if (threads == 0) {
                EXPECT_LE(machine.ExportAddressBytes(w, h, 0), machine.AddressSpaceBytes());
                continue;
            }
            EXPECT_LE(machine.ExportAddressBytes(w, h, threads), machine.AddressSpaceBytes());
            // Fewer threads than the same machine gets without the limit means that address space
            // was the bound, so one more must not fit. Otherwise cores or memory stopped the count
            // and nothing follows for the next one.
            if (threads < knife::MachineBudget(16, 16 * kGiB).EncoderThreads(w, h)) {
                EXPECT_GT(machine.ExportAddressBytes(w, h, threads + 1), machine.AddressSpaceBytes());
            }
        }
    }
    // However little address space is left, one stitch thread remains.
    EXPECT_EQ(knife::MachineBudget(16, 16 * kGiB, 64 << 20).StitchThreads(), 1);
    // The allocator's arenas: a quarter of the address space left, a core's worth at most.
    EXPECT_EQ(knife::FitAllocatorToAddressSpace(knife::MachineBudget(16, 16 * kGiB)), 0);
    // A quarter of 2 GiB is 512 MiB, which gives 8, or one arena for each 64 MiB. In the next line
    // a quarter of 100 GiB would hold 400, so the 4 cores decide, and in the last one 16 MiB holds
    // less than one arena but still gives 1. Without a limit the answer is 0.
    EXPECT_EQ(knife::FitAllocatorToAddressSpace(knife::MachineBudget(16, 16 * kGiB, 2 * kGiB)), 8);
    EXPECT_EQ(knife::FitAllocatorToAddressSpace(knife::MachineBudget(4, 16 * kGiB, 100 * kGiB)), 4);
    EXPECT_EQ(knife::FitAllocatorToAddressSpace(knife::MachineBudget(16, 16 * kGiB, 64 << 20)), 1);
}

// Without an affinity mask the standard library's count serves.
TEST(MachineBudgetTest, HardwareCoresAreTheFallback) {
    // The standard library may report 0 when it cannot tell the number of cores, and a budget
    // needs at least one.
    EXPECT_GE(knife::HardwareCores(), 1);
    // Affinity and quotas can lower the usable cores but never raise them above the hardware's.
    EXPECT_GE(knife::HardwareCores(), knife::UsableCores());
}

TEST(MachineBudgetTest, ATestMachineStandsInForTheRealOne) {
    // The replacement holds for the whole process, so it is read once and withdrawn with nullopt
    // before any check.
    knife::MachineBudget::SetCurrentForTesting(knife::MachineBudget(32, 3 * kGiB));
    const knife::MachineBudget machine = knife::MachineBudget::Current();
    knife::MachineBudget::SetCurrentForTesting(std::nullopt);
    EXPECT_EQ(machine.Cores(), 32);
    EXPECT_EQ(machine.AvailableBytes(), 3 * kGiB);
    // With the replacement gone, Current measures the real machine again.
    EXPECT_EQ(knife::MachineBudget::Current().Cores(), knife::UsableCores());
}

}  // namespace
