// Raw DNG reading and writing, each beside the LibRaw or libtiff command doing the same on the
// same data, and the seconds of one automatic offset calibration.
#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include "TempDir.h"
#include "TestMedia.h"
#include "footage/FootageGenerator.h"
#include "footage/RawDng.h"
#include "utilities/offset_utils.h"
#include "utilities/raw_dng_utils.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times ours and the reference in each iteration and reports both in milliseconds and their ratio.
template <class Ours, class Reference>
void TimeBeside(benchmark::State& state, const std::string& ours, const std::string& reference, Ours runOurs,
                Reference runReference) {
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        // Three marks split the iteration in two: t0 to t1 is our call, t1 to t2 the reference
        // program. The second span includes starting the process and building its argument list,
        // which weighs more the shorter the job is.
        const auto t0 = Clock::now();
        runOurs();
        const auto t1 = Clock::now();
        int exitCode = 0;
        benchmark::DoNotOptimize(vel_testing::RunProgram(runReference(), &exitCode));
        const auto t2 = Clock::now();
        // Tested after t2, so the check is not timed. A failed reference ends the whole run, as
        // its time would make the ratio meaningless.
        if (exitCode != 0) std::abort();
        oursSeconds += Seconds(t1 - t0);
        referenceSeconds += Seconds(t2 - t1);
    }
    const double n = double(state.iterations());
    state.counters[ours + "_ms"] = oursSeconds / n * 1000;
    state.counters[reference + "_ms"] = referenceSeconds / n * 1000;
    // Below 1 our code is the faster: 30 ms against 60 ms gives 0.5. The iteration count cancels,
    // so the totals are divided directly.
    state.counters[ours + "_over_" + reference] = oursSeconds / referenceSeconds;
}

// A stacked 12-bit mosaic of random samples: nothing for a decoder to take short cuts on.
vel_testing::RawMosaic RandomMosaic(int width, int height) {
    vel_testing::RawMosaic m;
    m.width = width;
    m.height = height;
    m.samples.resize(size_t(width) * size_t(height));
    // A fixed seed gives the same mosaic in each run, so results can be compared between runs.
    std::mt19937 random(5);
    // The mask keeps the low 12 bits, giving values from 0 to 4095.
    for (uint16_t& s : m.samples) s = uint16_t(random() & 0xFFF);
    return m;
}

void BM_Read3000x6000RawVsUnprocessedRaw(benchmark::State& state) {
    // The folder and the path are static so that the file is made only once, outside the timed
    // loop, and so that the lambdas below can use them without capturing anything.
    static vel_testing::TempDir dir;
    static const std::string path = [] {
        const std::string p = dir.File("IMG_20260101_120000_00_001.dng");
        std::string error;
        if (!vel_testing::WriteRawDng(p, RandomMosaic(3000, 6000), vel_testing::RawDngOptions(), "Velmora Arc2",
                                      &error))
            std::abort();
        return p;
    }();
    // dcraw_emu of LibRaw 0.20 has no -D: its raw dump is unprocessed_raw (16-bit PGM beside the file).
    TimeBeside(
        state, "read", "unprocessed_raw",
        [] {
            // The negative and the image are new in each run, so a read cannot gain from what the
            // last one left behind. The width is checked as well as the return code, to be sure
            // the full 3000-column picture came back.
            std::unique_ptr<vel::DngNegative> negative;
            cv::Mat image;
            int width = 0, height = 0;
            if (vel::ReadDngImage(negative, path, image, 0, width, height) != 0 || width != 3000) std::abort();
        },
        [] {
            return std::vector<std::string>{"unprocessed_raw", "-q", path};
        });
}
BENCHMARK(BM_Read3000x6000RawVsUnprocessedRaw)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Writes a 16-bit panorama as DNG beside tiffcp copying the same pixels as a plain TIFF. The
// statics depend on their order: the initialiser of tiff fills negative and panorama, so both must
// be declared before it.
void BM_Write5760x2880VsTiffcp(benchmark::State& state) {
    static vel_testing::TempDir dir;
    static std::unique_ptr<vel::DngNegative> negative;
    static cv::Mat panorama(2880, 5760, CV_16UC1);
    static const std::string tiff = [] {
        const std::string source = dir.File("source.dng");
        std::string error;
        if (!vel_testing::WriteRawDng(source, RandomMosaic(64, 128), vel_testing::RawDngOptions(), "Velmora Arc2",
                                      &error))
            std::abort();
        // Only the negative is wanted from this read; the raw picture and its size are dropped.
        // The source can be as small as 64 x 128 because the pixels written later come from the
        // panorama.
        cv::Mat raw;
        int w = 0, h = 0;
        if (vel::ReadDngImage(negative, source, raw, 0, w, h) != 0) std::abort();
        // The upper bound is exclusive, so the samples stay within 12 bits, 0 to 4095.
        cv::randu(panorama, 0, 4096);
        const std::string t = dir.File("plain.tif");
        // TIFF compression 1 means none, matching the "-c none" of tiffcp, so the reference
        // neither unpacks nor packs data.
        if (!cv::imwrite(t, panorama, {cv::IMWRITE_TIFF_COMPRESSION, 1})) std::abort();
        return t;
    }();
    TimeBeside(
        state, "write", "tiffcp",
        [] {
            // Each iteration writes to the same name, so the folder does not grow with the number
            // of runs.
            if (vel::WriteDngImage(negative, dir.File("stitched.dng"), panorama) != 0) std::abort();
        },
        [] {
            return std::vector<std::string>{"tiffcp", "-c", "none", tiff, dir.File("copy.tif")};
        });
}
BENCHMARK(BM_Write5760x2880VsTiffcp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One calibration of a 3840 x 1920 photo: the seconds the GUI thread stays blocked.
void BM_CalibrateFrom3840x1920Snapshot(benchmark::State& state) {
    static vel_testing::TempDir dir;
    static vel_testing::FootageResult photo;
    // Filled as a side effect of initialising path below, from the same generator that makes the
    // photo, so the offset belongs to that photo's lenses.
    static std::string misstated;
    static const std::string path = [] {
        vel_testing::FootageConfig config;
        config.camera = "Velmora 4K";
        config.width = 3840;
        config.height = 1920;
        vel_testing::FootageGenerator generator(config);
        std::string error;
        if (!generator.MakePhoto(dir.File("photo"), &photo, &error)) std::abort();
        // A stated offset a little off, which the calibration improves on.
        misstated = vel_testing::MisstatedOffset(generator.Rig().Offset()).Rounded().ToText();
        return photo.files[0];
    }();
    double seconds = 0;
    for (auto _ : state) {
        // Each iteration starts again from the misstated offset; a helper kept between runs could
        // start from an offset already improved. Building it stays outside the clock.
        studio::OffsetHelper helper(misstated);
        std::string result;
        const auto t0 = Clock::now();
        helper.calibrateFromSnapshot(0, QString::fromStdString(path), result);
        seconds += Seconds(Clock::now() - t0);
        // An empty result is how a failed calibration shows here, and it ends the run instead of
        // being counted as a fast one.
        if (result.empty()) std::abort();
    }
    // This counter covers the calibration call alone, while the library's own time for the
    // iteration also includes building the helper.
    state.counters["calibration_s"] = seconds / double(state.iterations());
}
BENCHMARK(BM_CalibrateFrom3840x1920Snapshot)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// The application object is created before any benchmark runs and lives until main returns, so the
// Qt-based code under test has it throughout.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
