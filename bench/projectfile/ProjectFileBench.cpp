/*
 * Times the opening of a project file with a million keyframes on a five-second clip, and compares
 * it with a bare XML read of the same file. The clip and the project file are made once, on first
 * use, and shared by all iterations. Each iteration does the plain read, clears away earlier
 * copies of the file, then loads the project with a new manager while wall time, processor time
 * and peak memory are taken. The test home and the application object must exist before the input
 * is made, because the project is written to the default project folder.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "ProcessStatus.h"
#include "TestHome.h"
#include "app/StudioApplication.h"
#include "footage/FootageGenerator.h"
#include "models/ProjectManager.h"
#include "utilities/path_resolver.h"

namespace {

constexpr int kKeyframes = 1000000;
// Sets both the length of the generated clip and the spread of the keyframe times, which run to
// twice this value. The trim end in the XML text below is written out as 5000 and has to be
// changed along with it.
constexpr int64_t kClipMs = 5000;
// The goals are only reported beside the results; going over them does not fail the benchmark.
constexpr double kGoalSeconds = 5;
constexpr double kGoalMb = 1024;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of this process: on a loaded machine the wall time tells little.
double cpuSeconds() {
    timespec now{};
    // This clock adds up all threads of the process, so it can run ahead of the wall time when
    // work is spread over several.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The peak resident size starts again from the present one.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Holds the clip and the large project file for the whole run. The temporary folder is deleted
// with this object and holds only the clip; the project file lies in the project folder.
struct Input {
    QTemporaryDir folder;
    QString clip;
    QString project;
    qint64 bytes = 0;

    Input() {
        vel_testing::FootageConfig config;
        config.width = 320;
        config.height = 160;
        config.duration = kClipMs / 1000.0;
        config.fps = 30;
        config.audio = false;
        vel_testing::FootageResult result;
        std::string error;
        if (!vel_testing::FootageGenerator(config).MakeVideo(folder.filePath("clip").toStdString(), &result, &error) ||
            result.files.empty()) {
            // Ends the process, since without a clip there is nothing to measure and a constructor
            // has no result to return.
            std::fprintf(stderr, "no clip: %s\n", error.c_str());
            std::exit(1);
        }
        clip = QString::fromStdString(result.files[0]);
        QDir().mkpath(studio::util::PathResolver::defaultProjectDir());
        // The project's path is derived from the clip's path, which is why the benchmark can later
        // load it by naming the clip alone.
        project = studio::ProjectManager::projectFileOf(clip);
        // Keyframes as the program writes them, crowded on the clip's frames and past its end.
        QFile file(project);
        if (!file.open(QIODevice::WriteOnly)) std::exit(1);
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project version=\"1.0.0\">\n"
                   "    <stitching><stabilization enable=\"1\" directional_lock=\"0\"/></stitching>\n"
                   "    <timeline scale_factor=\"1\">\n        <trim start=\"0\" end=\"5000\"/>\n"
                   "        <recording>\n            <keyframes>\n");
        QByteArray chunk;
        for (int i = 0; i < kKeyframes; ++i) {
            // The times step by 7 ms and wrap at 10000: keyframe 1428 is at 9996, keyframe 1429 at
            // 3. As 7 and 10000 share no factor, a million keyframes put exactly 100 on each
            // millisecond from 0 to 9999. Half of them therefore lie at 5000 or later, and the
            // times in the file are not in order.
            chunk += "                <keyframe id=\"point" + QByteArray::number(i) + "\" pano_mode=\"0\" time=\"" +
                     QByteArray::number(qint64(i) * 7 % (2 * kClipMs)) +
                     "\" tilt=\"0\" pan=\"0.5\" roll=\"0\" fov=\"1.309\" distance=\"0.6\" render_type=\"1\"/>\n";
            // Written out each time it passes one mebibyte, so the whole text is never held in
            // memory; the write after the loop takes the remainder.
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
        file.write("            </keyframes>\n            <transitions/>\n        </recording>\n    </timeline>\n"
                   "</project>\n");
        bytes = file.size();
    }
};

// Built on the first call, from inside the benchmark, and so after main has set up the home and
// the application. Later calls return the same object.
Input& input() {
    static Input made;
    return made;
}

// The reference: every element of the same file read by a plain stream reader, nothing kept.
double plainRead(const QString& path, double* cpu) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&file);
    int64_t elements = 0;
    // The reader also reports the end after an XML error, so malformed text would stop the loop
    // early and not hang it.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) ++elements;
    }
    // Keeps the count in use, so that the loop is not optimised away.
    benchmark::DoNotOptimize(elements);
    *cpu += cpuSeconds() - cpuStart;
    return secondsSince(start);
}

void BM_OpenAMillionKeyframesOnAFiveSecondClip(benchmark::State& state) {
    Input& in = input();
    double openTotal = 0, plainTotal = 0, peakMb = 0, openCpu = 0, plainCpu = 0;
    int kept = 0, moved = 0, outside = 0;
    for (auto _ : state) {
        // Goes first, so the file has already been read once in the iteration before the load is
        // timed.
        plainTotal += plainRead(in.project, &plainCpu);
        // The file is copied aside on opening; each run makes its copy anew.
        for (const QString& name : QDir(QFileInfo(in.project).path()).entryList({"*.damaged*"}, QDir::Files))
            QFile::remove(QFileInfo(in.project).path() + "/" + name);
        // A new manager for each run, so the project is loaded again and not found in one that
        // already holds it. It is built before the memory baseline is taken.
        studio::ProjectManager manager;
        const int64_t before = vel_testing::ProcessStatusKb("VmRSS");
        // Has to come before the load: VmHWM would otherwise still show the peak of an earlier
        // iteration or of making the input.
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        manager.loadProject(in.clip);
        openCpu += cpuSeconds() - cpuStart;
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        openTotal += seconds;
        // The peak during the load less the resident size before it, from kB to MB: 716800 -
        // 204800 is 512000 kB, or 500 MB. The highest of all iterations is kept, where the times
        // are averaged.
        peakMb = std::max(peakMb, (vel_testing::ProcessStatusKb("VmHWM") - before) / 1024.0);
        // Looked up after the clocks have stopped. The three counts are overwritten in each
        // iteration, so the report shows those of the last.
        const auto& recording = manager.getProject(in.clip)->timeline().recording();
        kept = recording.keyframes().size();
        moved = recording.movedKeyframes();
        outside = recording.keyframesOutside();
    }
    const double runs = double(state.iterations());
    state.counters["file_mb"] = in.bytes / 1048576.0;
    state.counters["open_s"] = openTotal / runs;
    state.counters["plain_read_s"] = plainTotal / runs;
    state.counters["ratio_to_plain_read"] = openTotal / plainTotal;
    state.counters["open_cpu_s"] = openCpu / runs;
    state.counters["plain_read_cpu_s"] = plainCpu / runs;
    state.counters["cpu_ratio_to_plain_read"] = openCpu / plainCpu;
    state.counters["goal_s"] = kGoalSeconds;
    state.counters["peak_mb_over_start"] = peakMb;
    state.counters["goal_mb"] = kGoalMb;
    state.counters["kept"] = kept;
    state.counters["moved"] = moved;
    state.counters["outside"] = outside;
}
// Manual time, so that the plain read and the removal of old copies do not count towards the
// reported time.
BENCHMARK(BM_OpenAMillionKeyframesOnAFiveSecondClip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The models need the application object, not a screen; the projects go to a home of its own.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vel_testing::TestHome home;
    studio::StudioApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
