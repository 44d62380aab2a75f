// The optical-flow engine on the two lenses' seam strips of a generated photo, per method, and on
// a running sequence of those strips through the history path, beside OpenCV's
// cv::DISOpticalFlow (PRESET_MEDIUM, forward and backward, OpenCV's threads) on the same strips in
// the same run. Each iteration runs the engine and the reference once, alternating which goes
// first. Reported: ms per pair for both, engine / OpenCV, and the mean endpoint errors of both
// directions (the true flow is zero).
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

#include "AlternatingTimer.h"
#include "OpticalFlow.h"
#include "flow/FlowPairs.h"
#include "flow/SeamStrips.h"

namespace {

const vel_testing::FlowPair& Strips(int width) {
    static const vel_testing::FlowPair small = vel_testing::SeamStrips(cv::Size(1920, 200));
    static const vel_testing::FlowPair large = vel_testing::SeamStrips(cv::Size(3840, 256));
    return width == 1920 ? small : large;
}

// Video frames of the same seam: each frame with sensor noise of its own.
std::vector<std::pair<cv::Mat, cv::Mat>> Frames(const vel_testing::FlowPair& pair, int count) {
    std::vector<std::pair<cv::Mat, cv::Mat>> frames;
    cv::RNG rng(42);
    for (int k = 0; k < count; ++k) {
        cv::Mat noise(pair.firstGrey.size(), CV_16S), a, b;
        rng.fill(noise, cv::RNG::NORMAL, 0, 2);
        cv::add(pair.firstGrey, noise, a, cv::noArray(), CV_8U);
        rng.fill(noise, cv::RNG::NORMAL, 0, 2);
        cv::add(pair.secondGrey, noise, b, cv::noArray(), CV_8U);
        frames.emplace_back(a, b);
    }
    return frames;
}

double PairEpe(const vel_testing::FlowPair& pair, const cv::Mat& forward, const cv::Mat& backward) {
    return 0.5 * (vel_testing::MeanEpe(forward, pair.forward, pair.forwardValid) +
                  vel_testing::MeanEpe(backward, pair.backward, pair.backwardValid));
}

void Run(benchmark::State& state, bool history) {
    const int method = int(state.range(0));
    const vel_testing::FlowPair& pair = Strips(int(state.range(1)));
    const std::vector<std::pair<cv::Mat, cv::Mat>> frames = Frames(pair, history ? 8 : 1);
    vel::OpticalFlow engine;
    engine.resetHistory(1);
    const cv::Ptr<cv::DISOpticalFlow> reference = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM);

    cv::Mat forward, backward, refForward, refBackward;
    size_t frame = 0;
    const std::function<void()> runEngine = [&] {
        const auto& f = frames[frame % frames.size()];
        if (history) {
            engine.calcWithHistory(f.first, f.second, forward, backward, 0, method);
        } else {
            engine.calc(f.first, f.second, forward, backward, 0, method);
        }
    };
    const std::function<void()> runReference = [&] {
        const auto& f = frames[frame % frames.size()];
        refForward.release();
        refBackward.release();
        reference->calc(f.first, f.second, refForward);
        reference->calc(f.second, f.first, refBackward);
    };
    runEngine();  // warm-up; on the history path this fills the slot
    runReference();
    ++frame;

    vel::bench::TimeAlternating(state, runEngine, runReference, [&] { ++frame; });
    state.counters["epe"] = PairEpe(pair, forward, backward);
    state.counters["opencv_epe"] = PairEpe(pair, refForward, refBackward);
}

void BM_EngineCalc(benchmark::State& state) { Run(state, false); }
void BM_EngineHistory(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_EngineCalc)
    ->ArgsProduct({{0, 1, 2, 3}, {1920, 3840}})
    ->ArgNames({"method", "width"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineHistory)
    ->ArgsProduct({{0, 1}, {1920, 3840}})
    ->ArgNames({"method", "width"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
