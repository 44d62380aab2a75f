#include "knife/MachineBudget.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>

namespace {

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
        int encode4k, encode6k, encodeSmall, stitchThreads, stitchBands, previewDecode, exportDecode, queue4k, queue6k;
    };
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
    const knife::MachineBudget none(0, -5);
    EXPECT_EQ(none.Cores(), 1);
    EXPECT_EQ(none.AvailableBytes(), 0);
    EXPECT_EQ(none.EncoderThreads(0, 0), 0);
    EXPECT_EQ(none.EncoderThreads(-3840, 1920), 0);
    EXPECT_EQ(none.ExportQueueLength(0, 0), 2);
    const knife::MachineBudget huge(4096, 1024 * kGiB);
    EXPECT_EQ(huge.EncoderThreads(7680, 3840), 64);
    EXPECT_EQ(huge.PreviewDecodeThreads(), 6);
    EXPECT_EQ(huge.ExportDecodeThreads(), 8);
}

TEST(MachineBudgetTest, ReadsMemAvailable) {
    EXPECT_EQ(knife::MemAvailableBytes("MemTotal:       16384000 kB\nMemFree:  1000 kB\nMemAvailable:    8192000 kB\n"),
              int64_t(8192000) * 1024);
    EXPECT_EQ(knife::MemAvailableBytes("MemAvailable: 12 kB"), 12 * 1024);
    EXPECT_EQ(knife::MemAvailableBytes("MemTotal: 5 kB\nMemFree: 3 kB\n"), 0);
    EXPECT_EQ(knife::MemAvailableBytes("MemAvailable: x kB\n"), 0);
    EXPECT_EQ(knife::MemAvailableBytes(""), 0);
    EXPECT_EQ(knife::MemAvailableBytes(nullptr), 0);
}

// The process's affinity counts, not the machine's cores, so that taskset limits the threads.
TEST(MachineBudgetTest, CoresFollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int cores = knife::UsableCores();
    const knife::MachineBudget current = knife::MachineBudget::Current();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(cores, 1);
    EXPECT_EQ(current.Cores(), 1);
    EXPECT_EQ(knife::UsableCores(), CPU_COUNT(&saved));
    EXPECT_GT(knife::MachineBudget::Current().AvailableBytes(), 0);
}

TEST(MachineBudgetTest, ATestMachineStandsInForTheRealOne) {
    knife::MachineBudget::SetCurrentForTesting(knife::MachineBudget(32, 3 * kGiB));
    const knife::MachineBudget machine = knife::MachineBudget::Current();
    knife::MachineBudget::SetCurrentForTesting(std::nullopt);
    EXPECT_EQ(machine.Cores(), 32);
    EXPECT_EQ(machine.AvailableBytes(), 3 * kGiB);
    EXPECT_EQ(knife::MachineBudget::Current().Cores(), knife::UsableCores());
}

}  // namespace
