// Wall time per frame on three generated 3840 x 1920 "Velmora 4K" frames cut into 1920 x 1920
// lens images: the marker stitcher's matching (setImages), its optimisation with either routine,
// and the direct stitcher. The matching runs beside its reference: the same 24 view images
// remapped with cv::remap and detected, described and matched with OpenCV's AKAZE and KAZE and a
// brute-force matcher both ways, one task per view on OpenCV's threads. Reported: ms per frame of
// both and reference / ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include "SeamFootage.h"
#include "marker_stitcher/DirectStitcher.h"
#include "marker_stitcher/MarkerStitcher.h"
#include "marker_stitcher/SeamFeatureMatcher.h"

namespace {

using Clock = std::chrono::steady_clock;
using vel_testing::Footage;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Every benchmark below starts from this same fixed displacement of the true offset, so their
// times belong to the same problem.
vel::LensOffset startOffset(const Footage& footage) {
    const float d[3] = {0.4f, -0.5f, 0.3f};
    return vel_testing::MovedOffset(vel_testing::TruthOffset(footage, 1.0), 2.5f, -3.0f, -2.0f, 3.0f, d);
}

// The reference work of one frame: render, detect, describe and cross-match every view.
void openCvMatching(const vel::MarkerStitcher& stitcher, const std::vector<cv::Mat>& frame) {
    const auto& views = stitcher.views();
    // Each stripe of views builds its own engines and matcher, so no two threads share one. That
    // set-up runs inside the caller's timed span and counts as reference time.
    cv::parallel_for_(cv::Range(0, static_cast<int>(views.size())), [&](const cv::Range& range) {
        const cv::Ptr<cv::Feature2D> engines[2] = {
            cv::AKAZE::create(cv::AKAZE::DESCRIPTOR_MLDB, 0, 3, 0.001f, 4, 4, cv::KAZE::DIFF_PM_G2),
            vel::createSecondFeatureEngine()};
        const cv::Ptr<cv::DescriptorMatcher> matcher = cv::DescriptorMatcher::create("BruteForce");
        for (int i = range.start; i < range.end; ++i) {
            const vel::MarkerView& v = views[static_cast<size_t>(i)];
            cv::Mat rendered[2];
            const float* maps[2] = {v.lensAMap.get(), v.lensBMap.get()};
            const int lenses[2] = {v.lensA, v.lensB};
            for (int k = 0; k < 2; ++k) {
                // The stitcher's map is wrapped in place as interleaved x, y floats, the
                // two-channel form cv::remap takes with an empty second map. It stays owned by the
                // view, so the stitcher must outlive this call.
                const cv::Mat map(v.height, v.width, CV_32FC2, const_cast<float*>(maps[k]));
                cv::remap(frame[static_cast<size_t>(lenses[k])], rendered[k], map, cv::Mat(), cv::INTER_LINEAR,
                          cv::BORDER_REPLICATE);
            }
            for (const auto& engine : engines) {
                std::vector<cv::KeyPoint> k1, k2;
                cv::Mat d1, d2;
                engine->detectAndCompute(rendered[0], cv::noArray(), k1, d1);
                engine->detectAndCompute(rendered[1], cv::noArray(), k2, d2);
                // A side without keypoints has no descriptors to match. Only this engine is
                // skipped for the view; the other one still gets its turn.
                if (k1.empty() || k2.empty()) continue;
                std::vector<cv::DMatch> m12, m21;
                matcher->match(d1, d2, m12);
                matcher->match(d2, d1, m21);
                benchmark::DoNotOptimize(m12.data());
            }
        }
    });
}

void BM_SetImagesVersusOpenCv(benchmark::State& state) {
    const Footage& footage = vel_testing::Shared();
    const vel::LensOffset start = startOffset(footage);
    // This stitcher never receives images. It is run once, outside the loop, just to supply the
    // views and maps that the OpenCV work reads.
    vel::MarkerStitcher reference;
    reference.run(start);
    double ours = 0, theirs = 0;
    size_t frames = 0;
    for (auto _ : state) {
        for (const auto& frame : footage.frames) {
            // Each frame gets a fresh stitcher, so no matches carry over from the frame before.
            // Its set-up is kept out of both clocks: the pause covers the library's, and t is
            // taken only after timing resumes.
            state.PauseTiming();
            vel::MarkerStitcher stitcher;
            stitcher.run(start);
            state.ResumeTiming();
            auto t = Clock::now();
            stitcher.setImages({frame});
            ours += seconds(t);
            t = Clock::now();
            openCvMatching(reference, frame);
            theirs += seconds(t);
            ++frames;
        }
    }
    // The frame count runs over all iterations: three iterations of three frames make 9, so 0.9 s
    // in total is reported as 100 ms per frame.
    state.counters["ours_ms_per_frame"] = 1000 * ours / static_cast<double>(frames);
    state.counters["opencv_ms_per_frame"] = 1000 * theirs / static_cast<double>(frames);
    // Both sums cover the same frames, so the count cancels out. A value above 1 means the
    // stitcher's matching is faster than the reference.
    state.counters["opencv_over_ours"] = theirs / ours;
}
BENCHMARK(BM_SetImagesVersusOpenCv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Optimize(benchmark::State& state) {
    const Footage& footage = vel_testing::Shared();
    const vel::LensOffset start = startOffset(footage);
    // Matching is done once for all frames before the loop, so the timed part holds the
    // optimisation alone.
    vel::MarkerStitcher prepared;
    prepared.run(start);
    prepared.setImages(footage.frames);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        // optimize reads the matches without changing them; each run starts from the last result.
        const auto t = Clock::now();
        vel::LensOffset result;
        // The benchmark argument picks the routine: 1 selects least squares and 0 Gauss-Newton,
        // the same test that chooses the label below.
        prepared.setLeastSquaresEnabled(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(prepared.optimize(result));
        total += seconds(t);
        ++runs;
    }
    // One optimize call handles all frames together, so the total is divided by runs and by
    // frames: 0.3 s over 5 runs of 3 frames gives 20 ms.
    state.counters["ms_per_frame"] = 1000 * total / runs / static_cast<double>(footage.frames.size());
    state.SetLabel(state.range(0) ? "least squares" : "Gauss-Newton");
}
BENCHMARK(BM_Optimize)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DirectStitcher(benchmark::State& state) {
    const Footage& footage = vel_testing::Shared();
    const vel::LensOffset start = startOffset(footage);
    double total = 0;
    size_t frames = 0;
    for (auto _ : state) {
        for (const auto& frame : footage.frames) {
            state.PauseTiming();
            // Copying a cv::Mat shares its pixels, so the two lens images are cloned. Whatever the
            // stitcher does to them can't reach the shared footage that later iterations use. The
            // cloning happens while timing is paused.
            std::vector<cv::Mat> images = {frame[0].clone(), frame[1].clone()};
            vel::DirectStitcher stitcher;
            stitcher.setOffset(start);
            state.ResumeTiming();
            // Unlike the marker stitcher's benchmarks, this span takes in both setImages and
            // optimize, so the figure is the whole cost of a frame.
            const auto t = Clock::now();
            stitcher.setImages(images);
            stitcher.optimize();
            total += seconds(t);
            ++frames;
        }
    }
    state.counters["ms_per_frame"] = 1000 * total / static_cast<double>(frames);
}
BENCHMARK(BM_DirectStitcher)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
