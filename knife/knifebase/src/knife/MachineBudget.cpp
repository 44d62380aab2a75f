#include "knife/MachineBudget.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace knife {

namespace {

constexpr int64_t kBoundedEncodePixels = 3840 * 1920;
constexpr int64_t kLargeEncodePixels = 5760 * 2880;
// On 16 cores: from 3840x1920 on, x264's automatic threads (1.5 a core) each hold pictures of
// their own, over 3 GB at 5.7K and growing with the export. There the export runs at the
// encoder's pace: x264 alone encodes 16 s of 3840x1920 in 12.6 s with thirteen threads against
// 15.9 s with nine, and thirteen (fourteen from 5760x2880) keep the whole export within 0.67 of
// ffmpeg's memory.
constexpr int kBoundedEncodeThreads = 13;
constexpr int kLargeEncodeThreads = 14;
// Fewer frame threads leave x264 behind the stitch on a small machine.
constexpr int kMinSmallMachineEncodeThreads = 4;
// Beyond this x264's frame threads only add latency and pictures held.
constexpr int kMaxEncodeThreads = 64;
// What one more x264 thread holds, in bytes a pixel (about 70 MB at 3840x1920).
constexpr int64_t kEncodeThreadBytesPerPixel = 9;
// The encoder's threads may hold at most this share of the free memory.
constexpr int64_t kEncodeMemoryShare = 2;

// Bands of rows per stitch thread: the seam's bands cost more than the others.
constexpr int kStitchBandsPerThread = 3;

// FFmpeg's automatic count (a thread a core) holds a picture per thread, 400 MB at 3840x1920 on
// 16 cores for a paused picture; six still decode 5.7K faster than it plays. Half the cores at
// most leaves the rest to the renderer.
constexpr int kMaxPreviewDecodeThreads = 6;

// One decode thread feeds an export of 5760x2880 on 16 cores several times faster than the
// stitch and the encoder use the pictures, and holds no pictures for other threads; larger
// machines export faster and get one more for each 16 cores, at most half of the 16 that FFmpeg's
// automatic count stops at.
constexpr int kCoresPerExportDecodeThread = 16;
constexpr int kMaxExportDecodeThreads = 8;

// Two units waiting at each stage keep the pipeline as fast as five do; each one is a decoded and
// an encoded picture, 3 bytes a pixel (22 MB at 3840x1920), and each queue may hold this share
// of the free memory.
constexpr int kMaxExportQueueLength = 2;
constexpr int64_t kExportQueueBytesPerPixel = 3;
constexpr int64_t kExportQueueMemoryShare = 32;

std::mutex& TestMachineMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<MachineBudget>& TestMachine() {
    static std::optional<MachineBudget> machine;
    return machine;
}

int64_t Pixels(int width, int height) {
    return width > 0 && height > 0 ? int64_t(width) * height : 0;
}

}  // namespace

MachineBudget::MachineBudget(int cores, int64_t availableBytes)
    : cores_(std::max(1, cores)), availableBytes_(std::max<int64_t>(0, availableBytes)) {}

MachineBudget MachineBudget::Current() {
    {
        std::lock_guard<std::mutex> lock(TestMachineMutex());
        if (TestMachine()) return *TestMachine();
    }
    std::ifstream file("/proc/meminfo");
    std::stringstream text;
    text << file.rdbuf();
    return MachineBudget(UsableCores(), MemAvailableBytes(text.str().c_str()));
}

void MachineBudget::SetCurrentForTesting(std::optional<MachineBudget> machine) {
    std::lock_guard<std::mutex> lock(TestMachineMutex());
    TestMachine() = machine;
}

int MachineBudget::EncoderThreads(int width, int height) const {
    const int64_t pixels = Pixels(width, height);
    if (pixels < kBoundedEncodePixels) return 0;
    const int reference = pixels >= kLargeEncodePixels ? kLargeEncodeThreads : kBoundedEncodeThreads;
    // The reference count's share of the cores, rounded up; on fewer cores, where the encoder is
    // most of the work, at least three for every four cores and four (never more than the cores
    // or the reference count). At 3840x1920 four threads on 4 cores export 13 % faster than three,
    // and seven on 8 cores 11 % faster than six for 5 % more memory.
    const int share = int((int64_t(reference) * cores_ + kReferenceCores - 1) / kReferenceCores);
    const int small = std::max(kMinSmallMachineEncodeThreads, (3 * cores_ + 3) / 4);
    int threads = std::max(share, std::min({small, cores_, reference}));
    threads = std::min(std::max(threads, 1), kMaxEncodeThreads);
    if (availableBytes_ > 0) {
        const int64_t fit = availableBytes_ / kEncodeMemoryShare / (pixels * kEncodeThreadBytesPerPixel);
        threads = int(std::min<int64_t>(threads, std::max<int64_t>(fit, 1)));
    }
    return threads;
}

int MachineBudget::StitchThreads() const {
    return cores_;
}

int MachineBudget::StitchBands() const {
    return kStitchBandsPerThread * StitchThreads();
}

int MachineBudget::PreviewDecodeThreads() const {
    return std::min(kMaxPreviewDecodeThreads, std::max(1, cores_ / 2));
}

int MachineBudget::ExportDecodeThreads() const {
    return std::min(kMaxExportDecodeThreads, (cores_ + kCoresPerExportDecodeThread - 1) / kCoresPerExportDecodeThread);
}

int MachineBudget::ExportQueueLength(int width, int height) const {
    const int64_t unitBytes = std::max<int64_t>(1, Pixels(width, height) * kExportQueueBytesPerPixel);
    if (availableBytes_ == 0) return kMaxExportQueueLength;
    const int64_t fit = availableBytes_ / kExportQueueMemoryShare / unitBytes;
    return int(std::min<int64_t>(std::max<int64_t>(fit, 1), kMaxExportQueueLength));
}

int64_t MemAvailableBytes(const char* meminfo) {
    if (!meminfo) return 0;
    const char key[] = "MemAvailable:";
    for (const char* line = meminfo; *line;) {
        if (std::strncmp(line, key, sizeof key - 1) == 0) {
            char* end = nullptr;
            const long long kib = std::strtoll(line + sizeof key - 1, &end, 10);
            return end != line + sizeof key - 1 && kib > 0 ? int64_t(kib) * 1024 : 0;
        }
        const char* next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return 0;
}

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace knife
