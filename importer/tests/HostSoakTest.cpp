// A host that opens, reads and closes camera files again and again, through the plug-in and
// through the library, with and without pictures: after warming up the process keeps its memory,
// open files and threads.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "HostedLibrary.h"
#include "ImporterHost.h"
#include "MallocSetting.h"
#include "PluginLoadedTest.h"
#include "ProcessStatus.h"

using namespace importer;
using vel_testing::FixturePath;
using vel_testing::ImporterHost;

namespace {

// Resident memory of this process in kB.
int64_t ResidentKb() { return vel_testing::ProcessStatusKb("VmRSS"); }

int EntriesOf(const char* folder) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count;
}

struct Usage {
    int64_t residentKb = 0;
    int files = 0;
    int threads = 0;
};

Usage Now() {
    // Freed memory the allocator still holds is no growth: it goes back first.
    malloc_trim(0);
    Usage usage;
    usage.residentKb = ResidentKb();
    usage.files = EntriesOf("/proc/self/fd") - 1;  // less the listing's own descriptor
    usage.threads = EntriesOf("/proc/self/task");
    return usage;
}

class HostSoakTest : public PluginLoadedTest {
protected:
    // Every clip's threads take the allocator's per-thread arenas in turn, and each arena keeps
    // freed pieces that malloc_trim cannot give back: that grows resident memory for a while
    // without anything being kept. One arena leaves what the code keeps; the tests after these
    // get the allocator back as glibc starts it.
    const vel_testing::MallocSetting oneArena_{M_ARENA_MAX, 1};

    // One file's life through the plug-in: open, describe, a frame when asked, some sound, close.
    void PlugInCycle(const std::string& path, int round, bool frame) {
        ImporterHost::File file;
        file.path = path;
        ASSERT_EQ(host_.Open(&file), 0);
        std::vector<uint8_t> bytes(sizeof(FileInfoRec), 0);
        ASSERT_EQ(host_.Describe(&file, reinterpret_cast<FileInfoRec*>(bytes.data())), 0);
        const ImporterHost::Frame* picture = nullptr;
        // A different frame each round: the host's cache would answer a repeated one.
        const int64_t ticks = (round % 30) * (ImporterHost::kTicksPerSecond / 30);
        if (frame) {
            ASSERT_EQ(host_.ImportFrame(&file, ticks, 0, 0, kPixelFormatBgra, nullptr, &picture), 0);
        }
        std::vector<std::vector<float>> audio;
        ASSERT_EQ(host_.ImportAudio(&file, (round * 997) % 40000, 4800, 2, &audio), 0);
        ASSERT_EQ(host_.Close(&file), 0);
        // The host frees the closed clip's frames: what stays is the plug-in's and the library's.
        host_.ForgetFrames();
    }

    // The same through the library's own source.
    void LibraryCycle(const std::string& path, int round, bool frame) {
        vel_testing::SourceHandle source = vel_testing::Allocate(path);
        ASSERT_TRUE(source && source->Prepare());
        std::vector<uint8_t> pixels(size_t(source->GetWidth()) * size_t(source->GetHeight()) * 4);
        if (frame) {
            ASSERT_EQ(source->GetVideoFrameBGRA((round % 30) * 33, pixels.data()), 0);
        }
        std::vector<float> left(4800), right(4800);
        float* channels[] = {left.data(), right.data()};
        ASSERT_EQ(source->GetAudioFrame((round * 1009) % 40000, 4800, channels), 0);
    }

    // 200 cycles through the plug-in and the library; the growth after 20 of them.
    Usage Soak(bool frames, Usage* warm) {
        constexpr int kWarmUp = 20;
#ifdef VEL_SANITIZED
        // A sanitizer makes each cycle ten times slower; sixty cycles after the warm-up still show a
        // file or thread that a cycle leaves behind.
        constexpr int kCycles = 80;
#else
        constexpr int kCycles = 200;
#endif
        const std::string path = FixturePath("merged");
        for (int round = 0; round < kCycles; ++round) {
            PlugInCycle(path, round, frames);
            LibraryCycle(path, round, frames);
            if (HasFatalFailure()) return {};
            if (round + 1 == kWarmUp) *warm = Now();
        }
        const Usage end = Now();
        std::printf(
            "%s: after %d cycles resident %lld kB -> %lld kB (growth %lld kB), files %d -> %d, threads %d -> %d\n",
            frames ? "with frames" : "without frames", kCycles - kWarmUp, static_cast<long long>(warm->residentKb),
            static_cast<long long>(end.residentKb), static_cast<long long>(end.residentKb - warm->residentKb),
            warm->files, end.files, warm->threads, end.threads);
        return end;
    }
};

// A sanitizer's allocator holds freed blocks back for a while, so resident memory says nothing of
// leaks there; the leak check at exit does.
#ifdef VEL_SANITIZED
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif

TEST_F(HostSoakTest, TwoHundredOpenSoundCloseCyclesKeepMemoryFilesAndThreads) {
    Usage warm;
    const Usage end = Soak(false, &warm);
    ASSERT_FALSE(HasFatalFailure());
    if (kMeasureMemory) {
        EXPECT_LE(end.residentKb - warm.residentKb, 1024);
    }
    EXPECT_LE(end.files, warm.files);
    EXPECT_LE(end.threads, warm.threads);
    EXPECT_EQ(host_.liveHandles(), 0);
}

TEST_F(HostSoakTest, TwoHundredOpenFrameSoundCloseCyclesKeepMemoryFilesAndThreads) {
    Usage warm;
    const Usage end = Soak(true, &warm);
    ASSERT_FALSE(HasFatalFailure());
    RecordProperty("resident_growth_kb", std::to_string(end.residentKb - warm.residentKb));
    if (kMeasureMemory) {
        EXPECT_LE(end.residentKb - warm.residentKb, 1024);
    }
    EXPECT_LE(end.files, warm.files);
    EXPECT_LE(end.threads, warm.threads);
    EXPECT_EQ(host_.liveHandles(), 0);
}

}  // namespace
