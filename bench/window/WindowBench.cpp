// The main window as a user gets it, each figure beside its reference in the same run:
// - File > Export... > OK on a paused clip, from the click to the finished file, against
//   `ffmpeg -vf v360=dfisheye:e -c:v libx264 -preset veryfast -b:v <the export's rate> -g 30` and
//   vel_export on the same "Velmora Arc2" clip; speed ratios, CPU seconds and whole-program peaks;
// - the window's CPU over 10 s paused and playing, with the pictures it draws, against vel_play;
// - from start to the first stitched picture in the preview, against an ffmpeg process that
//   opens, decodes and stitches one frame.
// Every window run is a process of window_bench_child, linked as the studio is, so that its start
// and its peak are the whole program's. Run under a display (xvfb-run -a), with
// --benchmark_repetitions=3 for the minimum, median and maximum of interleaved runs.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../common/CachedFootage.h"
#include "footage/CameraTable.h"

namespace {

constexpr int kFps = 30;
const char kCamera[] = "Velmora Arc2";
using Clock = std::chrono::steady_clock;

double Since(const Clock::time_point& start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string MediaDir() { return std::string(VEL_BENCH_MEDIA_DIR); }

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMb = 0;
    std::string out;
};

RunResult Run(const std::vector<std::string>& argv, bool fresh = false) {
    RunResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return result;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (fresh) {
            // Default settings: a home of its own, emptied before each run.
            const std::string home = MediaDir() + "/home";
            std::filesystem::remove_all(home);
            std::filesystem::create_directories(home);
            setenv("HOME", home.c_str(), 1);
            for (const char* dir : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) unsetenv(dir);
        }
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDERR_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.seconds = Since(start);
    result.cpuSeconds =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakMb = usage.ru_maxrss / 1024.0;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// "RESULT key value key value ..." of the child (its log shares the output).
std::map<std::string, std::string> Fields(const std::string& out) {
    std::map<std::string, std::string> fields;
    std::string last;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("RESULT ", 0) == 0) last = line.substr(7);
    }
    std::istringstream in(last);
    std::string key, value;
    while (in >> key >> value) fields[key] = value;
    return fields;
}
double Number(const std::map<std::string, std::string>& fields, const std::string& key) {
    const auto found = fields.find(key);
    return found == fields.end() ? -1.0 : std::atof(found->second.c_str());
}

// The merged camera clip of that size and length, made once and kept in the build tree.
std::string Footage(int width, int seconds) {
    return bench_footage::CachedClip(MediaDir() + "/" + std::to_string(width) + "-" + std::to_string(seconds) + "s",
                                     kCamera, width, width / 2, kFps, seconds);
}

std::string V360(int width) {
    const std::string fov = std::to_string(vel_testing::CameraByName(kCamera).fov);
    return "v360=input=dfisheye:output=e:ih_fov=" + fov + ":iv_fov=" + fov + ":w=" + std::to_string(width) +
           ":h=" + std::to_string(width / 2);
}

// This machine runs the first heavy job after some seconds of rest up to twice as slowly (the
// same CPU seconds, fewer cores at work). Two seconds of the reference's own work first, so that
// whichever command is measured first meets the machine as the others do.
void WarmUp(const std::string& clip, int width) {
    Run({"ffmpeg", "-nostdin", "-v", "error", "-t", "2", "-i", clip, "-vf", V360(width), "-c:v", "libx264", "-preset",
         "veryfast", "-f", "null", "-"});
}

void AddMinMax(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
         return *std::min_element(v.begin(), v.end());
     })->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// Arguments: picture width, clip seconds.
void BM_WindowExportVersusFFmpegV360(benchmark::State& state) {
    const int width = int(state.range(0));
    const int seconds = int(state.range(1));
    const std::string clip = Footage(width, seconds);
    if (clip.empty()) return state.SkipWithError("footage could not be made");
    const std::string outFolder = MediaDir() + "/out";
    std::filesystem::remove_all(outFolder);
    std::filesystem::create_directories(outFolder);
    WarmUp(clip, width);
    for (auto _ : state) {
        const RunResult window = Run({WINDOW_BENCH_CHILD_PATH, "export", clip, outFolder}, true);
        const auto fields = Fields(window.out);
        if (!window.ok || fields.count("dest") == 0) return state.SkipWithError("the window's export failed");
        std::filesystem::remove(fields.at("dest"));
        const std::string kbps = std::to_string(static_cast<long long>(Number(fields, "bitrate")) / 1000);
        // Right after each other, so that all three see the same load.
        const RunResult ffmpeg = Run({"ffmpeg",  "-nostdin", "-v",       "error",     "-y",
                                      "-i",      clip,       "-vf",      V360(width), "-c:v",
                                      "libx264", "-preset",  "veryfast", "-b:v",      kbps + "k",
                                      "-g",      "30",       "-c:a",     "aac",       outFolder + "/ffmpeg.mp4"});
        const RunResult tool = Run({VEL_EXPORT_PATH, clip, "--out", outFolder + "/tool.mp4", "--bitrate", kbps});
        if (!ffmpeg.ok || !tool.ok) return state.SkipWithError("a reference export failed");
        const double windowSeconds = Number(fields, "seconds");
        state.SetIterationTime(windowSeconds);
        state.counters["window_s"] = windowSeconds;
        state.counters["ffmpeg_s"] = ffmpeg.seconds;
        state.counters["vel_export_s"] = tool.seconds;
        state.counters["window_ratio"] = ffmpeg.seconds / windowSeconds;
        state.counters["vel_export_ratio"] = ffmpeg.seconds / tool.seconds;
        state.counters["window_peak_MB"] = window.peakMb;
        state.counters["ffmpeg_peak_MB"] = ffmpeg.peakMb;
        state.counters["vel_export_peak_MB"] = tool.peakMb;
        state.counters["peak_ratio"] = window.peakMb / ffmpeg.peakMb;
        state.counters["preview_draws"] = Number(fields, "preview_draws");
        // From the click to the queue's tick that started the export (the tick comes every 500 ms).
        state.counters["window_start_wait_s"] = Number(fields, "start_wait");
        // CPU seconds of each export (the window's from the click on): on a machine whose cores are
        // all busy, the speed ratios follow the ratio of these.
        const double windowCpu = Number(fields, "cpu_seconds");
        state.counters["window_cpu_s"] = windowCpu;
        state.counters["ffmpeg_cpu_s"] = ffmpeg.cpuSeconds;
        state.counters["vel_export_cpu_s"] = tool.cpuSeconds;
        state.counters["window_cpu_ratio"] = windowCpu > 0 ? ffmpeg.cpuSeconds / windowCpu : 0;
    }
    std::filesystem::remove_all(outFolder);
}
BENCHMARK(BM_WindowExportVersusFFmpegV360)
    ->Args({3840, 4})
    ->Args({5760, 4})
    ->Args({3840, 16})
    ->Args({5760, 16})
    ->Iterations(1)
    ->Apply(AddMinMax)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Argument: 0 paused, 1 playing; a 3840x1920 30 fps clip long enough to play 10 s without a loop.
void BM_WindowCpuVersusVelPlay(benchmark::State& state) {
    const bool playing = state.range(0) == 1;
    const std::string clip = Footage(3840, 16);
    if (clip.empty()) return state.SkipWithError("footage could not be made");
    for (auto _ : state) {
        const RunResult window =
            Run({WINDOW_BENCH_CHILD_PATH, "cpu", clip, playing ? "playing" : "paused", "10"}, true);
        const RunResult play = Run({VEL_PLAY_PATH, clip, "--seconds", "10"});
        const auto fields = Fields(window.out);
        if (!window.ok || fields.count("cores") == 0 || !play.ok) return state.SkipWithError("a run failed");
        double fpsSum = 0;
        int fpsLines = 0;
        std::istringstream lines(play.out);
        for (std::string line; std::getline(lines, line);) {
            double fps = 0;
            if (std::sscanf(line.c_str(), "fps %lf", &fps) == 1 && ++fpsLines > 1)
                fpsSum += fps;  // the first is start-up
        }
        state.SetIterationTime(10.0);
        state.counters["window_cores"] = Number(fields, "cores");
        state.counters["window_pictures_per_s"] = Number(fields, "pictures_per_s");
        state.counters["window_frames_taken_per_s"] = Number(fields, "frames_per_s");
        state.counters["vel_play_cores"] = play.cpuSeconds / play.seconds;
        state.counters["vel_play_fps"] = fpsLines > 1 ? fpsSum / (fpsLines - 1) : 0;
    }
    state.SetLabel(playing ? "playing" : "paused");
}
BENCHMARK(BM_WindowCpuVersusVelPlay)->Arg(0)->Arg(1)->Iterations(1)->Apply(AddMinMax)->UseManualTime();

// Argument: picture width.
void BM_StartToFirstStitchedPicture(benchmark::State& state) {
    const int width = int(state.range(0));
    const std::string clip = Footage(width, 4);
    if (clip.empty()) return state.SkipWithError("footage could not be made");
    WarmUp(clip, width);
    for (auto _ : state) {
        // One steady clock for every process: from before the fork to the child's picture.
        const double started = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
        const RunResult window = Run({WINDOW_BENCH_CHILD_PATH, "first", clip}, true);
        const auto fields = Fields(window.out);
        if (!window.ok || fields.count("picture_at") == 0) return state.SkipWithError("no stitched picture");
        const RunResult ffmpeg = Run(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", clip, "-vf", V360(width), "-frames:v", "1", "-f", "null", "-"});
        if (!ffmpeg.ok) return state.SkipWithError("ffmpeg failed");
        const double picture = Number(fields, "picture_at") - started;
        const double main = Number(fields, "main") - started;
        state.SetIterationTime(picture);
        // Stages from the start: main, the window shown, openFiles returned, the picture drawn.
        state.counters["first_picture_ms"] = 1000 * picture;
        state.counters["main_ms"] = 1000 * main;
        state.counters["window_shown_ms"] = 1000 * (main + Number(fields, "window"));
        state.counters["open_call_ms"] = 1000 * (main + Number(fields, "open_call"));
        state.counters["ffmpeg_ms"] = 1000 * ffmpeg.seconds;
        state.counters["ratio"] = picture / ffmpeg.seconds;
    }
}
BENCHMARK(BM_StartToFirstStitchedPicture)
    ->Arg(3840)
    ->Arg(5760)
    ->Iterations(1)
    ->Apply(AddMinMax)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
