#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "gyrostab/FootageFilterBase_FIR.h"
#include "gyrostab/GyroSample.h"
#include "gyrostab/GyroStabilizer.h"
#include "gyrostab/OrientationAKF.h"
#include "motion/MotionGenerator.h"

namespace {

std::vector<GyroSample> Trace(double seconds, double rateHz) {
    vel_testing::MotionConfig config = vel_testing::HandShakeMotion(seconds, rateHz);
    config.panRate = 0.17;
    vel_testing::AddRealisticNoise(config);
    std::vector<GyroSample> out;
    for (const vel_testing::MotionSample& m : vel_testing::MotionGenerator(config).Generate())
        out.push_back(GyroSample::Make(m.accel, m.gyro, m.time));
    return out;
}

// Samples per second through the adaptive Kalman filter (prediction and correction per sample).
void BM_KalmanFilterUpdate(benchmark::State& state) {
    const std::vector<GyroSample> samples = Trace(20, 500);
    for (auto _ : state) {
        vel::Stabilizer::OrientationAKF filter;
        for (const GyroSample& s : samples) filter.Update(s);
        benchmark::DoNotOptimize(filter.orientation.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_KalmanFilterUpdate)->Unit(benchmark::kMillisecond);

// Ten minutes of 1 kHz gyro data loaded the way the render core loads a file: one batch into the
// gravity-smoothing stabiliser with the reverse pass, then the footage filter read every 50 ms and
// smoothed. Reports the heap the stabiliser and the footage filter hold afterwards.
void BM_LoadAndSmoothTenMinutesAt1kHz(benchmark::State& state) {
    const std::vector<GyroSample> samples = Trace(600, 1000);
    size_t heldBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto stabilizer = std::make_unique<vel::Stabilizer::GyroStabilizer>(5, 8, 1);
        stabilizer->SetWindowSize(static_cast<int>(samples.size()));
        stabilizer->FeedSamples(samples, true, false);
        const std::shared_ptr<vel::FootageFilterBase_FIR> footage = vel::FootageFilterBase_FIR::Create(0);
        footage->SetInterval(0.05);
        for (double t = samples.front().Time(); t <= samples.back().Time(); t += 0.05) {
            Eigen::Quaterniond q;
            stabilizer->GetOrientation(q, t);
            footage->AddSample(q, t);
        }
        footage->Smooth();
        heldBytes = mallinfo2().uordblks - before;
        Eigen::Quaterniond q;
        footage->GetOrientation(q, 300.0);
        benchmark::DoNotOptimize(q.coeffs().data());
    }
    state.counters["held_MiB"] = static_cast<double>(heldBytes) / (1024.0 * 1024.0);
    state.counters["samples"] = static_cast<double>(samples.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_LoadAndSmoothTenMinutesAt1kHz)->Unit(benchmark::kSecond)->Iterations(2);

// The two ways the render core feeds a long recording, without the footage filter: one batch with
// the reverse pass (data in memory), or batches of 65536 streamed through the centred gravity
// window without it (data read from the file).
void BM_FeedTenMinutesAt1kHz(benchmark::State& state) {
    const std::vector<GyroSample> samples = Trace(600, 1000);
    const bool streamed = state.range(0) != 0;
    for (auto _ : state) {
        auto stabilizer = std::make_unique<vel::Stabilizer::GyroStabilizer>(5, 8, 1);
        stabilizer->SetWindowSize(static_cast<int>(samples.size()));
        if (streamed) {
            for (size_t start = 0; start < samples.size(); start += 65536) {
                const size_t end = std::min(samples.size(), start + 65536);
                for (size_t i = start; i < end; ++i) stabilizer->PushCentredSample(samples[i], false);
                stabilizer->FlushCentredSamples();
            }
        } else {
            stabilizer->FeedSamples(samples, true, false);
        }
        Eigen::Quaterniond q;
        stabilizer->GetOrientation(q, 300.0);
        benchmark::DoNotOptimize(q.coeffs().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_FeedTenMinutesAt1kHz)->Arg(0)->Arg(1)->ArgName("streamed")->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
