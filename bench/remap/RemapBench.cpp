// A 3840 x 1920 panorama remapped out of one lens of a 3840 x 1920 dual-fisheye frame through one
// map, by the parallel remaps (16 threads) and by cv::remap (INTER_LINEAR, BORDER_REPLICATE,
// OpenCV's own threads) on the same input in the same run. Reports Mpixel/s of both and
// ours/OpenCV. The eight-band remap and a seam band render are timed beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "calibration/Geometry.h"
#include "calibration/LensModel.h"
#include "calibration/LensOffset.h"
#include "marker_stitcher/SphereGeometry.h"
#include "remap/ParallelRemap.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 3840;
constexpr int kHeight = 1920;
constexpr int kLensType = 4 | (4 << 8);
constexpr int kThreads = 16;

cv::Mat Frame(int type) {
    cv::Mat image(kHeight, kWidth, CV_8UC3);
    cv::RNG rng(43);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(image, image, cv::Size(9, 9), 2.0);
    if (type == CV_8UC1) cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
    if (type == CV_32FC1) {
        cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
        image.convertTo(image, CV_32F, 1.0 / 255);
    }
    return image;
}

// The lens turn of the seam renders: lens 0's circle in the left half of the frame.
std::vector<float> LensRotation() {
    std::vector<float> m = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vel::rotateMatY(90.4f, m.data());
    vel::rotateMatZ(0.3f, m.data());
    vel::rotateMatX(-0.2f, m.data());
    vel::rotateMatZ(180, m.data());
    vel::rotateMatY(90, m.data());
    return m;
}

// Fisheye pixel of every panorama cell, (0, 0) where the lens does not see it.
cv::Mat PanoramaMap(int normalise) {
    cv::Mat map(kHeight, kWidth, CV_32FC2);
    const std::vector<float> m = LensRotation();
    vel::buildSphereToFisheyeMap(map.ptr<float>(), 960.5f, 958.0f, 945.0f, kWidth, kHeight, kWidth, kHeight, kWidth,
                                 kHeight, kLensType, m.data(), 0, 0, 0, 0, 0, 0, normalise);
    return map;
}

using RemapFunction = void (*)(const cv::Mat&, cv::Mat&, const cv::Mat&, int, int, int);

void BM_RemapVersusOpenCv(benchmark::State& state, RemapFunction remap, int type) {
    const cv::Mat frame = Frame(type);
    const cv::Mat map = PanoramaMap(0);
    cv::Mat ours(kHeight, kWidth, type, cv::Scalar::all(0));
    cv::Mat theirs;
    double oursSeconds = 0, opencvSeconds = 0;
    double oursBest = 1e9, opencvBest = 1e9;
    for (auto _ : state) {
        auto start = Clock::now();
        remap(frame, ours, map, 0, 0, kThreads);
        const double oursTime = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(ours.data);

        start = Clock::now();
        cv::remap(frame, theirs, map, cv::Mat(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        const double opencvTime = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(theirs.data);
        oursSeconds += oursTime;
        opencvSeconds += opencvTime;
        oursBest = std::min(oursBest, oursTime);
        opencvBest = std::min(opencvBest, opencvTime);
    }
    // Other work on the machine disturbs single calls: the best call of each is reported beside
    // the mean.
    const double megapixels = static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6;
    state.counters["ours_Mpix_per_s"] = megapixels / oursSeconds;
    state.counters["opencv_Mpix_per_s"] = megapixels / opencvSeconds;
    state.counters["ours_over_opencv"] = opencvSeconds / oursSeconds;
    state.counters["best_ours_over_opencv"] = opencvBest / oursBest;
    state.counters["opencv_threads"] = cv::getNumThreads();
}
BENCHMARK_CAPTURE(BM_RemapVersusOpenCv, remapParallel8U, vel::remapParallel8U, CV_8UC1)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RemapVersusOpenCv, remapParallel8UC3, vel::remapParallel8UC3, CV_8UC3)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RemapVersusOpenCv, remapParallel32FC1, vel::remapParallel32FC1, CV_32FC1)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_EightBandRemap(benchmark::State& state) {
    const cv::Mat frame = Frame(CV_8UC3);
    const cv::Mat map = PanoramaMap(1);
    cv::Mat out(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        vel::processInEightBands(frame.data, out.data, map.ptr<float>(), kWidth, kHeight, kWidth, kHeight, 3, 1);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["Mpix_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EightBandRemap)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// One lens's seam band, 2000 columns at latitude 83 (77 rows), out of a 1920 x 1920 lens picture.
void BM_LatitudeBand(benchmark::State& state) {
    const cv::Mat frame = Frame(CV_8UC3)(cv::Rect(0, 0, kHeight, kHeight)).clone();
    vel::LensOffset offset;
    offset.setOffset("2_945_960.5_958_0.3_0.4_-0.2_945_960.5_958_0_0_0_1920_1920_1028");
    std::vector<float> table;
    vel::buildRadiusTable(table, 0.0036f, kLensType);
    cv::Mat band;
    for (auto _ : state) {
        vel::renderLatitudeBand(offset, frame, band, 0, table, 0.0036f, 2000, 83);
        benchmark::DoNotOptimize(band.data);
    }
    state.counters["Mpix_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * band.total() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LatitudeBand)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
