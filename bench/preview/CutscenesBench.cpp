// Transitions from the disk cache on a 3840x1920 dual-fisheye clip (two 1920x1920 lens files):
// - cold preparation of one transition (reading the outgoing clip's 1500 ms tail, mjpeg encoding,
//   one packet file per frame), against `ffmpeg -ss … -i A -ss … -i B -c:v mjpeg -f null -` over
//   the same stretch;
// - decoding the cached tail back into sample groups, against `ffmpeg -f mjpeg -i <the same
//   packets> -f null -`. Decoding must keep up with 30 groups per second.
// Both report their rate in frames (one per lens) per second and ours over ffmpeg's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LensFiles.h"
#include "TestMedia.h"
#include "editor2/preview2/CSVideoTrackReader.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/RenderTrack.h"
#include "editor2/preview2/SourceManager.h"
#include "knife/FileUtils.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using preview_bench::kDurationS;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr int64_t kTransitionMs = 500;
constexpr int64_t kTailMs = 1000 + kTransitionMs;  // default smooth-switch stretch plus the transition
constexpr int64_t kTailStartMs = kDurationS * 1000 - kTailMs;

// Clip 0 (the whole lens files) hands over to clip 1 (the same files) in a 500 ms transition.
std::shared_ptr<vel::RenderTrack> TransitionTrack(const std::vector<std::string>& files) {
    auto track = std::make_shared<vel::RenderTrack>(vel::TrackType::VIDEO);
    for (int64_t cutscenes : {kTransitionMs, int64_t(0)}) {
        track->AddClip(std::make_shared<vel::FileClip>(files, 0, kDurationS * 1000, vel::TrackType::VIDEO,
                                                       std::vector<vel::TimeScale>{}, cutscenes, 0, 1.0, 0, 0));
    }
    track->BuildVideoRenderTrack();
    return track;
}

const vel::OutputSettings kSettings = {{vel::OutputSettingKey::kEnableVideoHwaccel, false}};

fs::path BenchRoot() { return fs::temp_directory_path() / ("cutscenes-bench-" + std::to_string(getpid())); }

// One preparation into a fresh cache root; its reader is kept for decoding. Frames encoded or -1.
int64_t PrepareCold(const std::vector<std::string>& files, const fs::path& root, vel::SourceManager* manager,
                    std::unique_ptr<vel::CSVideoTrackReader>* reader) {
    *reader = std::make_unique<vel::CSVideoTrackReader>(manager, TransitionTrack(files), root.string(), kSettings);
    if ((*reader)->Prepare([] { return false; })) return -1;
    const auto caches = (*reader)->GetPreloader().GetClipCaches();
    if (caches.size() != 1) return -1;
    int64_t frames = 0;
    for (const auto& group : caches[0]->sampleGroups) frames += int64_t(group->sampleMetas.size());
    return frames;
}

void BM_ColdTransitionPreparationVersusFFmpeg(benchmark::State& state) {
    const std::vector<std::string> files = preview_bench::SetUpLensFiles(state);
    if (files.empty()) return;
    vel::SourceManager manager;
    double oursSeconds = 0;
    double ffmpegSeconds = 0;
    int64_t frames = 0;
    int run = 0;
    for (auto _ : state) {
        // A root of its own per run: a cache already holding the tail would make it warm.
        const fs::path root = BenchRoot() / ("cold" + std::to_string(run++));
        fs::remove_all(root);
        std::unique_ptr<vel::CSVideoTrackReader> reader;
        const auto start = Clock::now();
        const int64_t encoded = PrepareCold(files, root, &manager, &reader);
        oursSeconds += Seconds(start);
        if (encoded <= 0) {
            state.SkipWithError("preparation failed");
            return;
        }
        frames += encoded;

        const std::string from = std::to_string(kTailStartMs / 1000.0);
        const std::string length = std::to_string(kTailMs / 1000.0);
        if (!preview_bench::RunTimed({"ffmpeg", "-nostdin", "-v",       "error", "-ss",    from,    "-i",
                                      files[0], "-ss",      from,       "-i",    files[1], "-map",  "0:v",
                                      "-map",   "1:v",      "-t",       length,  "-c:v",   "mjpeg", "-b:v",
                                      "60M",    "-pix_fmt", "yuvj420p", "-f",    "null",   "-"},
                                     &ffmpegSeconds)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        reader.reset();
        fs::remove_all(root);
    }
    fs::remove_all(BenchRoot());
    const double runs = double(state.iterations());
    state.counters["ms_per_transition"] = oursSeconds * 1000 / runs;
    state.counters["ffmpeg_ms"] = ffmpegSeconds * 1000 / runs;
    state.counters["frames"] = double(frames) / runs;
    state.counters["ours_fps"] = double(frames) / oursSeconds;
    state.counters["ffmpeg_fps"] = double(frames) / ffmpegSeconds;
    state.counters["ours_over_ffmpeg"] = ffmpegSeconds / oursSeconds;
}
BENCHMARK(BM_ColdTransitionPreparationVersusFFmpeg)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CachedTailDecodingVersusFFmpeg(benchmark::State& state) {
    const std::vector<std::string> files = preview_bench::SetUpLensFiles(state);
    if (files.empty()) return;
    vel::SourceManager manager;
    const fs::path root = BenchRoot() / "decode";
    fs::remove_all(root);
    std::unique_ptr<vel::CSVideoTrackReader> reader;
    if (PrepareCold(files, root, &manager, &reader) <= 0) {
        state.SkipWithError("preparation failed");
        return;
    }
    // The same packets, back to back, as one mjpeg stream for ffmpeg.
    const fs::path joined = root / "tail.mjpeg";
    {
        std::ofstream out(joined, std::ios::binary);
        for (const auto& group : reader->GetPreloader().GetClipCaches()[0]->sampleGroups) {
            for (const auto& meta : group->sampleMetas) {
                std::string bytes;
                knife::ReadFile(meta->path, &bytes);
                out.write(bytes.data() + vel::kPacketHeaderSize,
                          std::streamsize(bytes.size()) - vel::kPacketHeaderSize);
            }
        }
    }
    vel::CutscenesPreloader& preloader = reader->GetPreloader();
    double oursSeconds = 0;
    double ffmpegSeconds = 0;
    int64_t groups = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // From clip 1's start the stream begins with clip 0's whole cached tail.
        preloader.SetCurrentReadingClip(1, 0);
        for (;;) {
            std::shared_ptr<vel::VideoSampleGroup> group;
            if (preloader.PopSampleGroup(group)) {
                state.SkipWithError("decoding failed");
                return;
            }
            if (!group) break;
            ++groups;
            frames += int64_t(group->samples.size());
        }
        oursSeconds += Seconds(start);

        if (!preview_bench::RunTimed(
                {"ffmpeg", "-nostdin", "-v", "error", "-f", "mjpeg", "-i", joined.string(), "-f", "null", "-"},
                &ffmpegSeconds)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    reader.reset();
    fs::remove_all(BenchRoot());
    state.counters["groups_per_s"] = double(groups) / oursSeconds;
    state.counters["ours_fps"] = double(frames) / oursSeconds;
    state.counters["ffmpeg_fps"] = double(frames) / ffmpegSeconds;
    state.counters["ours_over_ffmpeg"] = ffmpegSeconds / oursSeconds;
    state.counters["keeps_up_with_30fps"] = double(groups) / oursSeconds >= 30 ? 1 : 0;
}
BENCHMARK(BM_CachedTailDecodingVersusFFmpeg)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
