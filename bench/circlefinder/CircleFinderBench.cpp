// Time per frame of the lens circle detection against cv::HoughCircles on the same regions.
//   finder_ms, hough_ms: one dual-fisheye frame (both half-frame regions), gray input
//   hough_over_finder:   how many times longer the reference takes
//   *_centre_err, *_radius_err: largest error of the two circles against the truth, pixels
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "CircleFinder/CircleFinderImpl.h"
#include "LensFrames.h"
#include "llog/llog.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
    cv::Mat gray;
    std::array<vel_testing::TrueCircle, 2> truth;
};

const Frame& FrameOfWidth(int width) {
    static std::map<int, Frame> frames;
    auto it = frames.find(width);
    if (it != frames.end()) return it->second;
    const auto camera = vel_testing::CameraWithLens(4);
    const vel_testing::LensFrame lens =
        vel_testing::RenderLensFrame(camera, vel_testing::OffsetFor(camera, width, width / 2));
    Frame f;
    cv::cvtColor(lens.rgb, f.gray, cv::COLOR_RGB2GRAY);
    f.truth = lens.circles;
    return frames.emplace(width, std::move(f)).first->second;
}

struct Circle {
    double x = 0, y = 0, radius = 0;
};

struct Errors {
    double centre = 0, radius = 0;
    void Add(const Circle& found, const vel_testing::TrueCircle& truth) {
        centre = std::max(centre, std::hypot(found.x - truth.x, found.y - truth.y));
        radius = std::max(radius, std::fabs(found.radius - truth.radius));
    }
};

// The finder's work on one frame: one detection thread per region.
std::array<Circle, 2> RunFinder(const vel::CircleFinderImpl& finder, const cv::Mat& gray) {
    std::array<std::array<float, 3>, 2> slots{};
    std::thread left([&] { finder.find(gray, slots[0].data(), 0); });
    finder.find(gray, slots[1].data(), 1);
    left.join();
    return {Circle{slots[0][0], slots[0][1], slots[0][2]}, Circle{slots[1][0], slots[1][1], slots[1][2]}};
}

std::array<Circle, 2> RunHough(const cv::Mat& gray, float minRadius, float maxRadius) {
    std::array<Circle, 2> found;
    const int half = gray.cols / 2;
    for (int i = 0; i < 2; ++i) {
        std::vector<cv::Vec3f> circles;
        // OpenCV's suggested dp 1.5 and Canny threshold 300; at a perfectness of 0.9 it accepts no
        // circle on these rims, at 0.7 it does. Its minimum distance (100) does not matter with one
        // circle per region, but larger values make it return none.
        cv::HoughCircles(gray(cv::Rect(i * half, 0, half, gray.rows)), circles, cv::HOUGH_GRADIENT_ALT, 1.5, 100, 300,
                         0.7, int(minRadius), int(std::ceil(maxRadius)));
        if (!circles.empty()) found[size_t(i)] = {circles[0][0] + double(i * half), circles[0][1], circles[0][2]};
    }
    return found;
}

void BM_CircleFinderVersusHough(benchmark::State& state) {
    llog::LogConfig::Instance().SetOption(llog::LogConfig::OPTION_MIN_LEVEL, "WARNING");
    const int width = int(state.range(0));
    const Frame& frame = FrameOfWidth(width);
    vel::CircleFinderImpl finder;
    finder.setLensInfo(width, width / 2, 4, 4);
    finder.setRandomSeed(7);
    finder.addSearchRegion(0, 0, 0.5f, 1);
    finder.addSearchRegion(0.5f, 0, 0.5f, 1);

    RunFinder(finder, frame.gray);  // warm-up: OpenCV's first calls set up its thread pool

    double finderSeconds = 0, houghSeconds = 0;
    Errors finderErrors, houghErrors;
    int iteration = 0;
    for (auto _ : state) {
        auto runFinder = [&] {
            const auto start = Clock::now();
            const auto found = RunFinder(finder, frame.gray);
            finderSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            for (int i = 0; i < 2; ++i) finderErrors.Add(found[size_t(i)], frame.truth[size_t(i)]);
        };
        auto runHough = [&] {
            const auto start = Clock::now();
            const auto found = RunHough(frame.gray, finder.minRadius(), finder.maxRadius());
            houghSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            for (int i = 0; i < 2; ++i) houghErrors.Add(found[size_t(i)], frame.truth[size_t(i)]);
        };
        // Alternate the order, so that a change in the machine's load hits both.
        if (iteration++ % 2 == 0) {
            runFinder();
            runHough();
        } else {
            runHough();
            runFinder();
        }
    }
    const double n = double(state.iterations());
    state.counters["finder_ms"] = finderSeconds * 1000 / n;
    state.counters["hough_ms"] = houghSeconds * 1000 / n;
    state.counters["hough_over_finder"] = houghSeconds / finderSeconds;
    state.counters["finder_centre_err"] = finderErrors.centre;
    state.counters["finder_radius_err"] = finderErrors.radius;
    state.counters["hough_centre_err"] = houghErrors.centre;
    state.counters["hough_radius_err"] = houghErrors.radius;
}
BENCHMARK(BM_CircleFinderVersusHough)
    ->Arg(3840)
    ->Arg(5760)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
