// A 5760 x 2880 three-channel panorama turned through one remap table by the wrap-around parallel
// remap and by cv::remap (INTER_LINEAR, BORDER_WRAP, OpenCV's own threads) in the same run.
// Reports the Mpixel/s of both and ours/OpenCV.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "calibration/Geometry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 5760;
constexpr int kHeight = 2880;

cv::Mat Panorama() {
    cv::Mat image(kHeight, kWidth, CV_8UC3);
    cv::RNG rng(37);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(image, image, cv::Size(9, 9), 2.0);
    return image;
}

// The panorama seen from a turned viewpoint: every output pixel's direction rotated by yaw 30°,
// pitch 10° and roll 5°, read back as equirectangular coordinates. Positions run past the left
// and right edges, so the remap wraps.
cv::Mat TurnedPanoramaMap() {
    cv::Mat map(kHeight, kWidth, CV_32FC2);
    const cv::Matx33d rotation = [] {
        const double y = 30 * CV_PI / 180, p = 10 * CV_PI / 180, r = 5 * CV_PI / 180;
        const cv::Matx33d ry(std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y));
        const cv::Matx33d rx(1, 0, 0, 0, std::cos(p), -std::sin(p), 0, std::sin(p), std::cos(p));
        const cv::Matx33d rz(std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1);
        return ry * rx * rz;
    }();
    for (int row = 0; row < kHeight; ++row) {
        const double lat = CV_PI / 2 - (row + 0.5) * CV_PI / kHeight;
        for (int col = 0; col < kWidth; ++col) {
            const double lon = (col + 0.5) * 2 * CV_PI / kWidth - CV_PI;
            const cv::Vec3d d =
                rotation * cv::Vec3d(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
            const double srcLon = std::atan2(d[0], d[2]) + 0.25;  // shifted so some positions pass 2π
            const double srcLat = std::asin(std::max(-1.0, std::min(1.0, d[1])));
            map.at<cv::Vec2f>(row, col) = cv::Vec2f(static_cast<float>((srcLon + CV_PI) * kWidth / (2 * CV_PI) - 0.5),
                                                    static_cast<float>((CV_PI / 2 - srcLat) * kHeight / CV_PI - 0.5));
        }
    }
    return map;
}

void BM_WrapRemapVersusOpenCv(benchmark::State& state) {
    const cv::Mat image = Panorama();
    const cv::Mat map = TurnedPanoramaMap();
    cv::Mat ours(kHeight, kWidth, CV_8UC3);
    cv::Mat theirs;
    double oursSeconds = 0;
    double opencvSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        vel::remapWrapU8Parallel(image.data, map.ptr<float>(), ours.data, kWidth, kHeight, kWidth, kHeight, 3, 0);
        oursSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(ours.data);

        start = Clock::now();
        cv::remap(image, theirs, map, cv::Mat(), cv::INTER_LINEAR, cv::BORDER_WRAP);
        opencvSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(theirs.data);
    }
    const double megapixels = static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6;
    state.counters["ours_Mpix_per_s"] = megapixels / oursSeconds;
    state.counters["opencv_Mpix_per_s"] = megapixels / opencvSeconds;
    state.counters["ours_over_opencv"] = opencvSeconds / oursSeconds;
    state.counters["opencv_threads"] = cv::getNumThreads();
}
BENCHMARK(BM_WrapRemapVersusOpenCv)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
