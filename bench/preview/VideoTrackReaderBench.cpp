// Reading a 3840x1920 dual-fisheye clip stored one file per lens through the video track reader
// (two decoders, samples aligned per moment), against
// `ffmpeg -i A -i B -map 0:v -map 1:v -f null -` on the same files in the same run. Reports both
// group rates and reader/ffmpeg, and the time from Seek to the first group.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LensFiles.h"
#include "TestMedia.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/RenderTrack.h"
#include "editor2/preview2/SourceManager.h"
#include "editor2/preview2/VideoTrackReader.h"
#include "footage/FootageGenerator.h"
#include "llog/llog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

using preview_bench::kDurationS;
using preview_bench::SetUpLensFiles;

const vel::OutputSettings kSettings = {{vel::OutputSettingKey::kEnableVideoHwaccel, false},
                                       {vel::OutputSettingKey::kDecodeThreads, 0}};

std::shared_ptr<vel::RenderTrack> DualTrack(const std::vector<std::string>& files) {
    auto track = std::make_shared<vel::RenderTrack>(vel::TrackType::VIDEO);
    track->AddClip(std::make_shared<vel::FileClip>(files, 0, kDurationS * 1000, vel::TrackType::VIDEO,
                                                   std::vector<vel::TimeScale>{}, 0, 0, 1.0, 0, 0));
    return track;
}

// Groups read from the start to the end of the track; -1 on failure.
int64_t ReadAllGroups(const std::vector<std::string>& files) {
    vel::SourceManager manager;
    vel::VideoTrackReader reader(&manager, DualTrack(files), kSettings);
    int64_t groups = 0;
    for (;;) {
        std::shared_ptr<vel::VideoSampleGroup> group;
        if (reader.NextSampleGroup(group)) return -1;
        if (!group) return groups;
        if (group->samples.size() != 2) return -1;
        ++groups;
    }
}

void BM_DualLensGroupsVersusFFmpeg(benchmark::State& state) {
    const std::vector<std::string> files = SetUpLensFiles(state);
    if (files.empty()) return;
    const int64_t frames = std::stoll(vel_testing::Probe(files[0], "stream", "nb_frames", "v:0").at(0).at("nb_frames"));
    double readerSeconds = 0;
    double ffmpegSeconds = 0;
    int64_t readerGroups = 0;
    int64_t ffmpegGroups = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const int64_t groups = ReadAllGroups(files);
        readerSeconds += Seconds(start);
        if (groups < 0) {
            state.SkipWithError("reader failed");
            return;
        }
        readerGroups += groups;

        if (!preview_bench::RunTimed({"ffmpeg", "-nostdin", "-v", "error", "-i", files[0], "-i", files[1], "-map",
                                      "0:v", "-map", "1:v", "-f", "null", "-"},
                                     &ffmpegSeconds)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        ffmpegGroups += frames;
    }
    const double readerRate = readerGroups / readerSeconds;
    const double ffmpegRate = ffmpegGroups / ffmpegSeconds;
    state.counters["reader_groups_per_s"] = readerRate;
    state.counters["ffmpeg_groups_per_s"] = ffmpegRate;
    state.counters["reader_over_ffmpeg"] = readerRate / ffmpegRate;
    state.counters["groups"] = double(readerGroups) / double(state.iterations());
}
BENCHMARK(BM_DualLensGroupsVersusFFmpeg)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seek to a moment between key frames, then the first group there.
void BM_SeekToFirstGroup(benchmark::State& state) {
    const std::vector<std::string> files = SetUpLensFiles(state);
    if (files.empty()) return;
    vel::SourceManager manager;
    vel::VideoTrackReader reader(&manager, DualTrack(files), kSettings);
    const double targets[] = {1500, 400, 2600, 900};
    size_t n = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        reader.Seek(targets[n++ % 4]);
        std::shared_ptr<vel::VideoSampleGroup> group;
        if (reader.NextSampleGroup(group) || !group) {
            state.SkipWithError("seek read failed");
            return;
        }
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(BM_SeekToFirstGroup)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
