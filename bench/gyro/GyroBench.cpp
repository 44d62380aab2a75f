#include <vector>

#include <benchmark/benchmark.h>

#include "gyrostab/GyroSample.h"
#include "gyrostab/OrientationAKF.h"
#include "motion/MotionGenerator.h"

namespace {

std::vector<GyroSample> Trace(double seconds, double rateHz) {
  vel::testing::MotionConfig config = vel::testing::HandShakeMotion(seconds, rateHz);
  config.panRate = 0.17;
  vel::testing::AddRealisticNoise(config);
  std::vector<GyroSample> out;
  for (const vel::testing::MotionSample& m : vel::testing::MotionGenerator(config).Generate())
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

}  // namespace

BENCHMARK_MAIN();
