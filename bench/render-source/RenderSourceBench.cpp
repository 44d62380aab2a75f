// Opening a 3840x1920 camera file as an asset, against `ffprobe -show_streams` on the same file,
// and the sequence stabiliser's load of ten minutes of 1 kHz gyro data, file-backed and in memory.
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/metadata_value.h"
#include "footage/CameraTable.h"
#include "footage/FootageGenerator.h"
#include "footage/SensorAxes.h"
#include "motion/MotionGenerator.h"

// Heap held through operator new, with its high-water mark, to report what a load needs at most.
namespace {
// Both counters are constant-initialised, so they are valid even for allocations made by static
// constructors. They are atomic because any thread may allocate.
std::atomic<int64_t> g_heldBytes{0};
std::atomic<int64_t> g_peakBytes{0};

// Counts the block's usable size, not the size asked for, so that Untrack can subtract the same
// figure from the pointer alone. A null block becomes bad_alloc, as operator new requires.
void* Track(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    const int64_t now = g_heldBytes += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak with the current value, so the loop ends once another thread
    // has stored a higher mark. With now at 120 and peak at 100, a rival's 150 makes the exchange
    // fail, and 150 then ends the loop.
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void Untrack(void* p) {
    if (p == nullptr) return;
    // The size has to be read before free, while the block is still valid.
    g_heldBytes -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

// Replacing these operators affects the whole program, so allocations by the code under test are
// counted as well; direct malloc calls are not. A zero size becomes 1 because malloc(0) may return
// null, which Track would treat as out of memory.
void* operator new(size_t n) { return Track(std::malloc(n == 0 ? 1 : n)); }
void* operator new[](size_t n) { return Track(std::malloc(n == 0 ? 1 : n)); }
void* operator new(size_t n, std::align_val_t a) {
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become 128.
    return Track(std::aligned_alloc(static_cast<size_t>(a), (n + static_cast<size_t>(a) - 1) / static_cast<size_t>(a) *
                                                                static_cast<size_t>(a)));
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
// Every form of delete ends in Untrack. The size and alignment arguments can be ignored, since
// malloc_usable_size supplies the size and free accepts blocks from aligned_alloc too.
void operator delete(void* p) noexcept { Untrack(p); }
void operator delete[](void* p) noexcept { Untrack(p); }
void operator delete(void* p, size_t) noexcept { Untrack(p); }
void operator delete[](void* p, size_t) noexcept { Untrack(p); }
void operator delete(void* p, std::align_val_t) noexcept { Untrack(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Untrack(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Untrack(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Untrack(p); }

namespace {

namespace key = extra_info::metadata_key;
using Clock = std::chrono::steady_clock;

constexpr int64_t kGyroStart = 3600000;
// Times are in milliseconds, so gyro data begins half a second before the first frame.
constexpr int64_t kFirstFrame = kGyroStart + 500;

struct Files {
    vel_testing::TempDir dir;
    std::string uhd;         // 3840x1920 camera file with a full trailer
    std::string tenMinutes;  // a short clip whose trailer holds ten minutes of 1 kHz samples
    size_t tenMinuteSamples = 0;
};

// Generates hand-shake motion with a steady pan and turns each sample from aligned axes into the
// raw axes of the camera named in the trailer. The gyro code must belong to that same camera.
std::vector<vel_testing::TrailerGyroRecord> Records(double seconds, double rate, bool noise) {
    vel_testing::MotionConfig config = vel_testing::HandShakeMotion(seconds, rate);
    config.panRate = 0.17;
    if (noise) vel_testing::AddRealisticNoise(config);
    const int gyroCode = vel_testing::CameraByName("Velmora 4K").gyroCode;
    std::vector<vel_testing::TrailerGyroRecord> out;
    for (const vel_testing::MotionSample& m : vel_testing::MotionGenerator(config).Generate()) {
        vel_testing::TrailerGyroRecord r{};
        // Seconds become whole milliseconds on the trailer's clock: 0.5 s gives 3600500, which is
        // kFirstFrame. Rounding keeps a product such as 2.9999 from dropping to 2.
        r.time = kGyroStart + static_cast<int64_t>(std::llround(m.time * 1000.0));
        const Eigen::Vector3d a = vel_testing::RawAccelFromAligned(gyroCode, m.accel);
        const Eigen::Vector3d g = vel_testing::RawGyroFromAligned(gyroCode, m.gyro);
        for (int i = 0; i < 3; ++i) {
            r.accel[i] = a[i];
            r.gyro[i] = g[i];
        }
        out.push_back(r);
    }
    return out;
}

// Takes the gyro records by value, so a caller can move a long recording in without copying it.
vel_testing::TrailerContent Trailer(int width, int height, std::vector<vel_testing::TrailerGyroRecord> gyro,
                                    int frames) {
    vel_testing::TrailerContent t;
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora 4K");
    t.metadata[key::kCameraType] = extra_info::MetadataValue(camera.name);
    t.metadata[key::kOffset] = extra_info::MetadataValue(vel_testing::SampleOffset(camera, width, height).ToText());
    t.metadata[key::kFirstFrameTimestamp] = extra_info::MetadataValue(kFirstFrame);
    t.metadata[key::kFwVersion] = extra_info::MetadataValue("v1.4.2");
    t.gyro = std::move(gyro);
    for (int k = 0; k < frames; ++k) {
        // Each time is computed from the frame index, so rounding errors don't add up: frames 1, 2
        // and 3 fall at 33, 67 and 100 ms after the first.
        const int64_t pts = kFirstFrame + std::llround(1000.0 * k / 30);
        t.framePts.push_back(pts);
        t.exposure.push_back({pts, 1.0 / 120});
    }
    return t;
}

const Files& TheFiles() {
    // The files are built on the first call and shared by both benchmarks afterwards. Failure to
    // write a trailer aborts, as nothing could be measured without it.
    static Files* files = [] {
        auto* f = new Files();
        std::string error;
        f->uhd = f->dir.File("VID_uhd.velv");
        std::filesystem::copy_file(vel_testing::TestMediaPath(vel_testing::TestMedia::kUhdH264), f->uhd);
        // 90 frames at 30 per second span 3 s; the 4 s of gyro data start 0.5 s earlier and so
        // extend past both ends.
        if (!vel_testing::AppendTrailer(f->uhd, Trailer(3840, 1920, Records(4.0, 500, false), 90), 3, &error)) {
            std::abort();
        }
        f->tenMinutes = f->dir.File("VID_long.velv");
        std::filesystem::copy_file(vel_testing::TestMediaPath(vel_testing::TestMedia::kH264), f->tenMinutes);
        auto records = Records(600.0, 1000, true);
        // The count must be taken before the records are moved into the trailer below.
        f->tenMinuteSamples = records.size();
        if (!vel_testing::AppendTrailer(f->tenMinutes, Trailer(320, 240, std::move(records), 120), 3, &error)) {
            std::abort();
        }
        return f;
    }();
    return *files;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Each iteration opens the file as an asset (container, trailer metadata, lens model resolution)
// and, for the reference, runs `ffprobe -show_streams` on it; the counters hold both and the ratio.
void BM_OpenUhdCameraFileVsFfprobe(benchmark::State& state) {
    // Fetched before the loop so that building the files is not timed.
    const Files& files = TheFiles();
    double assetSeconds = 0;
    double probeSeconds = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        // The asset is new in each iteration and destroyed at the end of the loop body, after the
        // last clock reading, so its teardown counts in neither total.
        kelrender::VideoAsset asset(files.uhd);
        asset.Load(0x11d);
        const kelrender::RenderModelType type = kelrender::Source::ResolveRenderModelType(
            asset, kelrender::RenderModelType(kelrender::RenderModelType::AUTO));
        benchmark::DoNotOptimize(type.GetType());
        benchmark::DoNotOptimize(asset.GetWidth());
        const Clock::time_point b = Clock::now();
        int code = 0;
        // This time includes starting the process and collecting its output.
        const std::string out = vel_testing::RunProgram({"ffprobe", "-v", "error", "-show_streams", files.uhd}, &code);
        benchmark::DoNotOptimize(out.data());
        const Clock::time_point c = Clock::now();
        assetSeconds += Seconds(b - a);
        probeSeconds += Seconds(c - b);
        ++n;
    }
    state.counters["asset_ms"] = assetSeconds / n * 1000;
    state.counters["ffprobe_ms"] = probeSeconds / n * 1000;
    state.counters["asset_over_ffprobe"] = assetSeconds / probeSeconds;
}
// Real time is used because the work of a child process would not show in this process's CPU time.
// The library's own figure covers both halves; the counters separate them.
BENCHMARK(BM_OpenUhdCameraFileVsFfprobe)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Ten minutes of 1 kHz gyro data through CreateSequenceStabilizer: file-backed (batches of 65536,
// no reverse pass) or in memory (one batch, reverse pass). Target: under one second.
void BM_StabiliserLoadTenMinutesAt1kHz(benchmark::State& state) {
    const Files& files = TheFiles();
    const bool fileBacked = state.range(0) != 0;
    double loadSeconds = 0;
    int64_t peak = 0;
    int64_t n = 0;
    for (auto _ : state) {
        // Whatever is already held, such as the shared file records, becomes the baseline.
        // Resetting the peak to it makes the later difference the extra heap this load needed.
        const int64_t before = g_heldBytes.load();
        g_peakBytes = before;
        const Clock::time_point a = Clock::now();
        kelrender::VideoAsset asset(files.tenMinutes);
        asset.Load(0x11d);
        auto stabilizer = kelrender::Source::CreateSequenceStabilizer(asset, fileBacked);
        const Clock::time_point b = Clock::now();
        // A missing stabiliser, or one that was fed no samples, is reported as an error instead of
        // passing for a very fast load.
        if (!stabilizer || stabilizer->AsSequence()->GetLastFeedCount() == 0) {
            state.SkipWithError("no stabiliser");
            return;
        }
        // This query comes after the second clock reading, so it is not part of the load time.
        benchmark::DoNotOptimize(stabilizer->GetRotation(300000.0));
        loadSeconds += Seconds(b - a);
        // Keeps the worst iteration. The peak covers the asset as well as the stabiliser, since
        // both are created after the baseline.
        peak = std::max(peak, g_peakBytes.load() - before);
        ++n;
    }
    state.counters["load_s"] = loadSeconds / n;
    state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["samples"] = static_cast<double>(files.tenMinuteSamples);
    // Load time divided by the one-second target: 0.8 is within it, 1.2 is over.
    state.counters["over_target_1s"] = loadSeconds / n / 1.0;
}
// The file-backed load runs first, then the in-memory one, with two iterations each.
BENCHMARK(BM_StabiliserLoadTenMinutesAt1kHz)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("fileBacked")
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
