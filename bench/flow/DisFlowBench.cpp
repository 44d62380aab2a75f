// Dense inverse search flow (PRESET_MEDIUM) on the two lenses' seam strips of a generated photo,
// beside OpenCV's cv::DISOpticalFlow with the same preset and OpenCV's threads. Each iteration
// runs one of our calls and one of OpenCV's on the same pair, alternating which goes first, so the
// ratio holds under a changing machine load. Reported: ms per call for both, ours / OpenCV, and
// the endpoint errors (the true flow is zero). Target: a plain calc within 1.5x of OpenCV's time.
#include <benchmark/benchmark.h>

#include <functional>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "AlternatingTimer.h"
#include "dis_flow.h"
#include "flow/FlowPairs.h"
#include "flow/SeamStrips.h"

namespace {

const vel_testing::FlowPair& Strips(int width, int height) {
    static const vel_testing::FlowPair small = vel_testing::SeamStrips(cv::Size(1920, 200));
    static const vel_testing::FlowPair large = vel_testing::SeamStrips(cv::Size(3840, 256));
    return width == 1920 ? small : large;
}

enum class Mode { kPlainReused, kMaskedReused, kFreshPerCall };

// A motion mask over a fifth of the strip, in bands, as moving objects would leave it.
cv::Mat BandMask(cv::Size size) {
    cv::Mat mask(size, CV_8U, cv::Scalar(0));
    for (int x = 0; x < size.width; x += size.width / 5) {
        mask(cv::Rect(x, 0, std::min(size.width / 25, size.width - x), size.height)).setTo(255);
    }
    return mask;
}

void RunFlow(benchmark::State& state, Mode mode) {
    const vel_testing::FlowPair& pair = Strips(int(state.range(0)), int(state.range(1)));
    const cv::Mat& I0 = pair.firstGrey;
    const cv::Mat& I1 = pair.secondGrey;
    const cv::Mat mask = BandMask(I0.size());

    const cv::Ptr<cv::velOptflow::DISOpticalFlow> ours =
        cv::velOptflow::createOptFlow_DIS(cv::velOptflow::PRESET_MEDIUM);
    const cv::Ptr<cv::DISOpticalFlow> reference = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM);
    cv::Mat start;
    ours->calc(I0, I1, start);  // the masked form's initial flow, as the previous frame leaves it

    cv::Mat flow, referenceFlow;
    const std::function<void()> runOurs = [&] {
        switch (mode) {
            case Mode::kPlainReused:
                flow.release();
                ours->calc(I0, I1, flow);
                break;
            case Mode::kMaskedReused:
                start.copyTo(flow);
                ours->calc(I0, I1, flow, mask);
                break;
            case Mode::kFreshPerCall:
                flow.release();
                cv::velOptflow::createOptFlow_DIS(cv::velOptflow::PRESET_MEDIUM)->calc(I0, I1, flow);
                break;
        }
    };
    const std::function<void()> runReference = [&] {
        referenceFlow.release();
        reference->calc(I0, I1, referenceFlow);
    };
    runOurs();  // warm-up: buffers and thread pools
    runReference();

    vel::bench::TimeAlternating(state, runOurs, runReference);
    state.counters["epe"] = vel_testing::MeanEpe(flow, pair.forward, pair.forwardValid);
    state.counters["opencv_epe"] = vel_testing::MeanEpe(referenceFlow, pair.forward, pair.forwardValid);
}

void BM_DisPlainReused(benchmark::State& state) { RunFlow(state, Mode::kPlainReused); }
void BM_DisMaskedReused(benchmark::State& state) { RunFlow(state, Mode::kMaskedReused); }
void BM_DisFreshPerCall(benchmark::State& state) { RunFlow(state, Mode::kFreshPerCall); }

#define VEL_FLOW_SIZES(b) b->Args({1920, 200})->Args({3840, 256})->UseManualTime()->Unit(benchmark::kMillisecond)
VEL_FLOW_SIZES(BENCHMARK(BM_DisPlainReused));
VEL_FLOW_SIZES(BENCHMARK(BM_DisMaskedReused));
VEL_FLOW_SIZES(BENCHMARK(BM_DisFreshPerCall));

}  // namespace

BENCHMARK_MAIN();
