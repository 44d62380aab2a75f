// Opening a clip with an hour of motion data (500 samples a second, 100 MB of samples in its
// trailer): what the window's thread waits for before the first picture, and the heap it takes at
// most, with the samples judged as they load beside the same open without any judgement (as it
// was before the samples were checked), and the check the import now runs on a thread of its own.
//
//   reference/memory       the studio's stabiliser from the samples in memory, nothing judged
//   screened/memory        the same through Source::CreateSequenceStabilizer: judged as they load
//   reference/file         the stabiliser reading the samples from the file in chunks, nothing judged
//   screened/file          the same, judged as they stream
//   whole_check            the check as the window's thread ran it (the block read and judged whole)
//   import_check           the check the import runs off the window's thread (streamed)
// With GYRO_OPEN_BENCH_CLIP set, the clip is also written to that path.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "CameraModel/VelmoCamera.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "Stabilization/RawData.h"
#include "Stabilization/SequenceStabilizer.h"
#include "TempDir.h"
#include "extra_info/serializer/gyro_data_parser.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/metadata_value.h"
#include "footage/FootageGenerator.h"
#include "footage/FootageTrailer.h"

// The heap the program holds and the most it held since the last reset, through operator new.
namespace {
std::atomic<int64_t> g_held{0};
std::atomic<int64_t> g_peak{0};

void Count(int64_t bytes) {
    const int64_t now = g_held.fetch_add(bytes) + bytes;
    int64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    Count(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    Count(-static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

constexpr int kRateHz = 500;
constexpr int64_t kHourSamples = 3600LL * kRateHz;

// A one-second clip whose trailer carries an hour of the camera's motion samples.
const std::string& HourClip() {
    static vel_testing::TempDir* dir = new vel_testing::TempDir();
    static const std::string path = [] {
        vel_testing::FootageConfig config;
        config.camera = "Velmora Arc2";
        config.width = 256;
        config.height = 128;
        config.duration = 1.0;
        config.audio = false;
        vel_testing::FootageResult made;
        std::string error;
        if (!vel_testing::FootageGenerator(config).MakeVideo(dir->File("made"), &made, &error)) std::abort();
        vel_testing::TrailerContent trailer = made.trailers[0];
        const std::vector<vel_testing::TrailerGyroRecord> clip = trailer.gyro;
        trailer.gyro.resize(static_cast<size_t>(kHourSamples));
        for (size_t i = 0; i < trailer.gyro.size(); ++i) {
            trailer.gyro[i] = clip[i % clip.size()];
            trailer.gyro[i].time = clip.front().time + static_cast<int64_t>(i) * (1000 / kRateHz);
        }
        const std::string out = dir->File("hour.velv");
        std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(made.files[0]);
        bytes.resize(trailer.metadata.at(extra_info::metadata_key::kFileSize).As<uint64_t>());
        vel_testing::WriteFileBytes(out, bytes);
        if (!vel_testing::AppendTrailer(out, trailer, 3, &error)) std::abort();
        // A copy for opening the clip with another build's tools.
        if (const char* keep = std::getenv("GYRO_OPEN_BENCH_CLIP")) std::filesystem::copy_file(out, keep);
        return out;
    }();
    return path;
}

// The asset's samples as opening took them before they were judged.
class UnjudgedAsset : public kelrender::VideoAsset {
public:
    using kelrender::VideoAsset::VideoAsset;

    std::shared_ptr<kelrender::GyroRawData> Raw(bool fileBacked) {
        const int kind = GetCamera() ? GetCamera()->GetGyroCode() : 0;
        const int64_t offset = GetMetadata("first_frame_timestamp").As<int64_t>();
        if (fileBacked) {
            return std::make_shared<kelrender::FixedGyroRawData>(kind, offset,
                                                                 FrameBuffer<kelrender::RawGyroItem>(kGyroFrame, true));
        }
        std::vector<uint8_t> payload;
        if (!ReadFramePayload(kGyroFrame, payload, nullptr, nullptr)) return nullptr;
        extra_info::GyroDataParser parser(offset);
        parser.Parse(payload);
        return std::make_shared<kelrender::FixedGyroRawData>(
            kind, parser.StartTimestamp(),
            std::make_shared<kelrender::MemoryBuffer<kelrender::RawGyroItem>>(std::move(parser.Samples())));
    }

    // The block read whole and judged, as the window's thread checked it on import.
    std::string WholeCheck() {
        std::vector<uint8_t> payload;
        if (!ReadFramePayload(kGyroFrame, payload, nullptr, nullptr)) return "no block";
        extra_info::GyroDataParser parser(GetMetadata("first_frame_timestamp").As<int64_t>());
        parser.Parse(payload);
        return parser.Fault();
    }

private:
    static constexpr uint8_t kGyroFrame = 3;
};

enum Path { kReferenceMemory, kScreenedMemory, kReferenceFile, kScreenedFile, kWholeCheck, kImportCheck };

void BM_OpenHourClip(benchmark::State& state) {
    const Path path = static_cast<Path>(state.range(0));
    const std::string& clip = HourClip();
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t base = g_held.load();
        g_peak.store(base);
        UnjudgedAsset asset(clip);
        asset.Load(0x11d);
        std::shared_ptr<kelrender::Stabilizer> stabilizer;
        const bool fileBacked = path == kReferenceFile || path == kScreenedFile;
        switch (path) {
            case kReferenceMemory:
            case kReferenceFile: {
                auto sequence =
                    std::make_shared<kelrender::SequenceStabilizer>(asset.Raw(fileBacked), nullptr, nullptr, 0, 8);
                if (fileBacked) {
                    sequence->SetBatchSize(kelrender::kGyroChunkSamples);
                    sequence->SetBackwardPass(0);
                }
                sequence->LoadData();
                stabilizer = sequence;
                break;
            }
            case kScreenedMemory:
            case kScreenedFile: stabilizer = kelrender::Source::CreateSequenceStabilizer(asset, fileBacked); break;
            case kWholeCheck:
                if (!asset.WholeCheck().empty()) state.SkipWithError("the hour's samples were refused");
                break;
            case kImportCheck:
                asset.ScreenGyroSamples();
                if (!asset.GyroDataFault().empty() || !asset.GyroDataGaps().empty()) {
                    state.SkipWithError("the hour's samples were not all taken");
                }
                break;
        }
        if (path <= kScreenedFile) {
            // The path ran: every sample of the hour reached the stabiliser.
            kelrender::SequenceStabilizer* sequence = stabilizer ? stabilizer->AsSequence() : nullptr;
            const int64_t fed = sequence ? sequence->GetLastFeedCount() : 0;
            if (!sequence || (fileBacked ? fed != kHourSamples % kelrender::kGyroChunkSamples : fed != kHourSamples)) {
                state.SkipWithError("the stabiliser did not take the hour's samples");
                break;
            }
            benchmark::DoNotOptimize(stabilizer->GetRotation(0.0));
        }
        peak = std::max(peak, g_peak.load() - base);
    }
    state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["samples"] = static_cast<double>(kHourSamples);
}
BENCHMARK(BM_OpenHourClip)
    ->ArgName("path")
    ->Arg(kReferenceMemory)
    ->Arg(kScreenedMemory)
    ->Arg(kReferenceFile)
    ->Arg(kScreenedFile)
    ->Arg(kWholeCheck)
    ->Arg(kImportCheck)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
