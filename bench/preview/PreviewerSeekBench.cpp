// Seek latency of the preview player: the time from Previewer2::Seek to the first group delivered
// at the new position, on a 3840x1920 clip (with its sound track when it has one), paused, against
// `ffmpeg -ss T -i FILE -frames:v 1 -f null -` on the same file in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LensFiles.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/Previewer2.h"
#include "editor2/preview2/RenderTrack.h"
#include "llog/llog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Makes a track of a single clip starting at 0, so the video and audio tracks cover the same
// stretch of the file.
std::shared_ptr<vel::RenderTrack> Track(vel::TrackType type, const std::string& file, int64_t durationMs) {
    auto track = std::make_shared<vel::RenderTrack>(type);
    track->AddClip(
        std::make_shared<vel::FileClip>(file, 0, durationMs, type, std::vector<vel::TimeScale>{}, 0, 0, 1.0, 0, 0));
    return track;
}

// Prepares the player once and then times seeks on it, so start-up cost stays out of the figures.
// The two callbacks only record what arrived, under the mutex, and signal cond; this function
// waits until the recorded value is the one it needs.
void BM_SeekToFirstGroupVersusFFmpeg(benchmark::State& state) {
    vel::InitFFmpeg();
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    const std::string file = vel_testing::TestMediaPath(vel_testing::TestMedia::kUhdH264);
    const int64_t durationMs = 3000;
    std::vector<std::shared_ptr<vel::RenderTrack>> tracks{Track(vel::TrackType::VIDEO, file, durationMs)};
    const bool hasAudio = !vel_testing::Probe(file, "stream", "index", "a:0").empty();
    if (hasAudio) tracks.push_back(Track(vel::TrackType::AUDIO, file, durationMs));

    std::mutex mutex;
    std::condition_variable cond;
    // 0 while preparation is pending, 1 once it succeeded, -1 once it failed.
    int prepared = 0;
    int32_t lastSerial = -1;
    auto player = std::make_shared<vel::Previewer2>();
    player->SetNotifier([&](vel::Previewer2*, vel::PreviewerNotifyType type, int value, int, const std::string&,
                            const std::string&, const vel::any&) {
        std::lock_guard<std::mutex> lock(mutex);
        if (type == vel::PREPARE) prepared = value == 0 ? 1 : -1;
        cond.notify_all();
    });
    player->SetVideoRender([&](const std::shared_ptr<vel::VideoSampleGroup>& group) {
        std::lock_guard<std::mutex> lock(mutex);
        // The serial ties a group to a seek; the wait in the loop compares it with the value Seek
        // returned.
        lastSerial = group->samples.at(0)->GetMeta()->serialId;
        cond.notify_all();
    });
    vel_testing::TempDir cache;
    player->SetCutscenesCacheRoot(cache.path().string());
    player->SetOutputSettings(
        {{vel::OutputSettingKey::kEnableVideoHwaccel, false}, {vel::OutputSettingKey::kDecodeThreads, 0}});
    player->SetSource(tracks);
    player->PrepareAsync(0);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate reads the stored result, so a notification sent before this wait began is
        // not lost.
        cond.wait(lock, [&] { return prepared != 0; });
    }
    if (prepared < 0) {
        state.SkipWithError("preparation failed");
        player->Release();
        return;
    }

    // Successive targets alternate between backward and forward jumps (1500 to 500, then up to
    // 2500), all inside the 3000 ms clip.
    const int64_t targets[] = {1500, 500, 2500, 1000, 2000};
    double seekSeconds = 0;
    double ffmpegSeconds = 0;
    int64_t seeks = 0;
    for (auto _ : state) {
        const int64_t target = targets[seeks % 5];
        const auto start = Clock::now();
        const int32_t serial = player->Seek(target);
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Waiting for this exact serial keeps a late group of an earlier seek from ending the
            // measurement.
            cond.wait(lock, [&] { return lastSerial == serial; });
        }
        seekSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!preview_bench::RunTimed({"ffmpeg", "-nostdin", "-v", "error", "-ss", std::to_string(target / 1000.0), "-i",
                                      file, "-frames:v", "1", "-f", "null", "-"},
                                     &ffmpegSeconds)) {
            state.SkipWithError("ffmpeg failed");
            // Leaves the loop instead of returning, so Release below still runs.
            break;
        }
        ++seeks;
    }
    player->Release();
    // With no completed seek the averages below would divide by zero.
    if (seeks == 0) return;
    state.counters["seek_ms"] = seekSeconds * 1000 / seeks;
    state.counters["ffmpeg_ms"] = ffmpegSeconds * 1000 / seeks;
    // Both totals cover the same seeks, so they divide directly: 2 s against 4 s gives 0.5, the
    // player taking half the time.
    state.counters["seek/ffmpeg"] = seekSeconds / ffmpegSeconds;
    state.counters["with_audio"] = hasAudio ? 1 : 0;
}
// Twenty iterations visit each of the five targets four times.
BENCHMARK(BM_SeekToFirstGroupVersusFFmpeg)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
