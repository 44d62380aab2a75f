// The main window as a user gets it, each figure beside its reference in the same run:
// - the studio's own program started on a "Velmora Arc2" clip, Ctrl+B and OK, until the finished
//   file, against `ffmpeg -vf v360=dfisheye:e -c:v libx264 -preset veryfast -b:v <the rate the
//   program's file reached> -g 30` on the same cores; peaks, and x264 alone on the stitched frames;
//   the same export with the bottom logo on against the plain one;
// - the window's CPU over 10 s paused and playing, with the pictures it draws, against vel_play;
// - from start to the first stitched picture in the preview, against an ffmpeg process that
//   opens, decodes and stitches one frame.
// The last two run the window in window_bench_child, linked as the studio is, so that its start
// and its peak are the whole program's. Run under a display (xvfb-run -a).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../common/CachedFootage.h"
#include "../common/MinMax.h"
#include "../common/TimedRun.h"
#include "StudioProgram.h"
#include "footage/CameraTable.h"
#include "knife/MachineBudget.h"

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

// ffprobe's figure of the file's video stream ("bit_rate", "nb_frames"); -1 without one.
double VideoStreamEntry(const std::string& file, const std::string& entry) {
    const RunResult probe = Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=" + entry,
                                 "-of", "default=nw=1:nk=1", file});
    return probe.ok && !probe.out.empty() ? std::atof(probe.out.c_str()) : -1.0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<std::string> FFmpegExport(const std::string& clip, int width, const std::string& kbps,
                                      const std::string& out) {
    return {"ffmpeg",  "-nostdin", "-v",       "error", "-y",       "-i", clip, "-vf",  V360(width), "-c:v",
            "libx264", "-preset",  "veryfast", "-b:v",  kbps + "k", "-g", "30", "-c:a", "aac",       out};
}

// The encoder's limit: x264 with the same settings on the window's already-stitched frames, read
// from memory (a file in /dev/shm); -1 when the frames would take more than a quarter of the free
// memory.
double X264AloneSeconds(const std::string& stitched, int width, const std::string& kbps, const cpu_set_t* cores) {
    const double frames = VideoStreamEntry(stitched, "nb_frames");
    const double bytes = frames * width * (width / 2) * 1.5;
    if (frames <= 0 || bytes > 0.25 * double(knife::MachineBudget::Current().AvailableBytes())) return -1;
    const std::string raw = "/dev/shm/window_bench_frames.yuv";
    const std::string size = std::to_string(width) + "x" + std::to_string(width / 2);
    double seconds = -1;
    if (Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", stitched, "-f", "rawvideo", "-pix_fmt", "yuv420p", raw})
            .ok) {
        const bench_run::RunResult x264 =
            bench_run::Run({"ffmpeg",   "-nostdin", "-v",   "error",   "-f",      "rawvideo",
                            "-pix_fmt", "yuv420p",  "-s",   size,      "-r",      std::to_string(kFps),
                            "-i",       raw,        "-c:v", "libx264", "-preset", "veryfast",
                            "-b:v",     kbps + "k", "-g",   "30",      "-f",      "null",
                            "-"},
                           cores);
        if (x264.ok) seconds = x264.seconds;
    }
    std::filesystem::remove(raw);
    return seconds;
}

// The cores of the third argument (0: the process's own); false when the process has fewer.
bool Cores(const benchmark::State& state, cpu_set_t* set, const cpu_set_t** cores) {
    *cores = nullptr;
    if (state.range(2) == 0) return true;
    *cores = set;
    return bench_run::FirstCores(int(state.range(2)), set);
}

// The user's path: the studio's own program started on the clip from a fresh home, paused,
// Ctrl+B and OK, until the finished file appears; against ffmpeg's v360 export at the bit rate the
// program's file reached, both on the same cores. Three pairs, their order alternating, after one
// export of each. Arguments: picture width, clip seconds, cores (0: all of the process's).
void BM_ProgramExportVersusFFmpegV360(benchmark::State& state) {
    const int width = int(state.range(0));
    const std::string clip = Footage(width, int(state.range(1)));
    if (clip.empty()) return state.SkipWithError("footage could not be made");
    cpu_set_t set;
    const cpu_set_t* cores = nullptr;
    if (!Cores(state, &set, &cores)) return state.SkipWithError("the process has fewer cores");
    const std::string out = MediaDir() + "/ffmpeg.mp4";
    bench_window::StudioProgram program(STUDIO_PROGRAM_PATH, MediaDir() + "/program-home", cores);
    const bench_window::ProgramExport first = program.Export(clip, false);
    if (!first.ok) return state.SkipWithError(("the program's export failed: " + first.error).c_str());
    const double bitRate = VideoStreamEntry(first.file, "bit_rate");
    if (bitRate <= 0) return state.SkipWithError("the program's file has no bit rate");
    const std::string kbps = std::to_string(static_cast<long long>(bitRate / 1000));
    if (!bench_run::Run(FFmpegExport(clip, width, kbps, out), cores).ok) return state.SkipWithError("ffmpeg failed");
    for (auto _ : state) {
        std::vector<double> windowSeconds, ffmpegSeconds, ratios;
        double windowPeak = 0, ffmpegPeak = 0;
        std::string stitched;
        for (int pair = 0; pair < 3; ++pair) {
            bench_run::RunResult ffmpeg;
            bench_window::ProgramExport window;
            if (pair % 2 == 1) ffmpeg = bench_run::Run(FFmpegExport(clip, width, kbps, out), cores);
            window = program.Export(clip, false);
            if (pair % 2 == 0) ffmpeg = bench_run::Run(FFmpegExport(clip, width, kbps, out), cores);
            if (!window.ok) return state.SkipWithError(("the program's export failed: " + window.error).c_str());
            if (!ffmpeg.ok) return state.SkipWithError("ffmpeg failed");
            windowSeconds.push_back(window.seconds);
            ffmpegSeconds.push_back(ffmpeg.seconds);
            ratios.push_back(ffmpeg.seconds / window.seconds);
            windowPeak = std::max(windowPeak, window.peakMb);
            ffmpegPeak = std::max(ffmpegPeak, ffmpeg.peakMb);
            stitched = window.file;
        }
        const double windowMedian = Median(windowSeconds);
        const double x264 = X264AloneSeconds(stitched, width, kbps, cores);
        state.SetIterationTime(windowMedian);
        state.counters["window_s"] = windowMedian;
        state.counters["ffmpeg_s"] = Median(ffmpegSeconds);
        state.counters["ratio"] = Median(ratios);
        state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["window_peak_MB"] = windowPeak;
        state.counters["ffmpeg_peak_MB"] = ffmpegPeak;
        state.counters["peak_ratio"] = windowPeak / ffmpegPeak;
        state.counters["kbps"] = bitRate / 1000;
        // The encoder alone on the same frames, against the whole export: the export's limit.
        state.counters["x264_alone_s"] = x264;
        state.counters["x264_alone_ratio"] = x264 > 0 ? x264 / windowMedian : -1;
    }
    state.SetLabel(state.range(2) == 0 ? "all cores" : std::to_string(state.range(2)) + " cores");
    std::filesystem::remove(out);
}
BENCHMARK(BM_ProgramExportVersusFFmpegV360)
    ->Args({3840, 4, 0})
    ->Args({5760, 4, 0})
    ->Args({3840, 16, 0})
    ->Args({5760, 16, 0})
    ->Args({3840, 4, 8})
    ->Args({5760, 4, 8})
    ->Args({3840, 4, 4})
    ->Args({5760, 4, 4})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same path with the bottom logo on, against the plain export: three interleaved pairs after
// one of each. Argument: picture width (a 4 s clip).
void BM_ProgramExportWithTheBottomLogo(benchmark::State& state) {
    const int width = int(state.range(0));
    const std::string clip = Footage(width, 4);
    if (clip.empty()) return state.SkipWithError("footage could not be made");
    bench_window::StudioProgram program(STUDIO_PROGRAM_PATH, MediaDir() + "/program-home", nullptr);
    if (!program.Export(clip, false).ok || !program.Export(clip, true).ok)
        return state.SkipWithError("the program's export failed");
    for (auto _ : state) {
        std::vector<double> plainSeconds, logoSeconds, ratios;
        for (int pair = 0; pair < 3; ++pair) {
            const bool logoFirst = pair % 2 == 1;
            const bench_window::ProgramExport a = program.Export(clip, logoFirst);
            const bench_window::ProgramExport b = program.Export(clip, !logoFirst);
            if (!a.ok || !b.ok)
                return state.SkipWithError(("the program's export failed: " + a.error + b.error).c_str());
            const double plain = logoFirst ? b.seconds : a.seconds;
            const double logo = logoFirst ? a.seconds : b.seconds;
            plainSeconds.push_back(plain);
            logoSeconds.push_back(logo);
            ratios.push_back(plain / logo);
        }
        state.SetIterationTime(Median(logoSeconds));
        state.counters["plain_s"] = Median(plainSeconds);
        state.counters["logo_s"] = Median(logoSeconds);
        // The logo's export speed as a share of the plain one's.
        state.counters["speed_ratio"] = Median(ratios);
        state.counters["speed_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    }
}
BENCHMARK(BM_ProgramExportWithTheBottomLogo)
    ->Arg(3840)
    ->Arg(5760)
    ->Iterations(1)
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
BENCHMARK(BM_WindowCpuVersusVelPlay)->Arg(0)->Arg(1)->Iterations(1)->Apply(bench_stats::AddMinMax)->UseManualTime();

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
    ->Apply(bench_stats::AddMinMax)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
