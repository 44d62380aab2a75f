// Delivery jitter of the video queue on the real steady clock: for every group, the time it reached
// the render callback minus its due time (its media time on the play clock), median and 95th
// percentile in ms, at 30 and 60 fps and at rate 2.0. The queue releases a group once the clock is
// within 5 media ms of it, so its figures sit near -5 / rate ms by design.
//
// Reference, same schedule and release point: a thread sleeping until each release time with
// std::this_thread::sleep_until. p95_late_ratio compares how far past the release point the 95th
// percentile lands (queue over reference).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "editor2/preview2/VideoQueue.h"

namespace {

constexpr int kFrames = 150;
constexpr double kToleranceMs = 5;  // the queue's early tolerance, in media ms

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<vel::VideoSampleGroup> Group(int64_t mediaTimeMs) {
    auto sample = std::make_shared<vel::MediaSample>(std::shared_ptr<AVFrame>());
    sample->GetMeta()->mediaTimeMs = mediaTimeMs;
    return std::make_shared<vel::VideoSampleGroup>(std::vector<std::shared_ptr<vel::MediaSample>>{sample});
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
    return values[index];
}

std::vector<int64_t> MediaTimes(double fps) {
    std::vector<int64_t> times;
    for (int i = 1; i <= kFrames; ++i) times.push_back(std::llround(i * 1000.0 / fps));
    return times;
}

// delivery - due, ms, for each group after the first.
std::vector<double> QueueJitter(double fps, double rate) {
    const std::vector<int64_t> times = MediaTimes(fps);
    std::mutex mutex;
    std::vector<int64_t> deliveredNs;
    deliveredNs.reserve(times.size() + 1);
    vel::VideoQueue queue(
        [&](const std::shared_ptr<vel::VideoSampleGroup>&) {
            const int64_t now = SteadyNs();
            std::lock_guard<std::mutex> lock(mutex);
            deliveredNs.push_back(now);
        },
        0, rate, vel::kPaceByClock);
    // Re-base at 0 between two readings so the due times are known on the steady clock.
    const int64_t before = SteadyNs();
    queue.SetMediaTime(0);
    const int64_t after = SteadyNs();
    const double startNs = (static_cast<double>(before) + static_cast<double>(after)) / 2;

    queue.QueueSampleGroup(Group(0), false);  // the first group goes out at once
    for (int64_t t : times) queue.QueueSampleGroup(Group(t), false);
    queue.WaitEmpty();

    std::vector<double> jitter;
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 0; i < times.size(); ++i) {
        const double dueNs = startNs + static_cast<double>(times[i]) * 1e6 / rate;
        jitter.push_back((static_cast<double>(deliveredNs[i + 1]) - dueNs) / 1e6);
    }
    return jitter;
}

// wake - due, ms, sleeping until the same release point.
std::vector<double> ReferenceJitter(double fps, double rate) {
    const std::vector<int64_t> times = MediaTimes(fps);
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> jitter;
    for (int64_t t : times) {
        const auto due = start + std::chrono::nanoseconds(std::llround(static_cast<double>(t) * 1e6 / rate));
        std::this_thread::sleep_until(due - std::chrono::nanoseconds(std::llround(kToleranceMs * 1e6 / rate)));
        jitter.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due).count());
    }
    return jitter;
}

void BM_VideoQueueJitter(benchmark::State& state) {
    const double fps = static_cast<double>(state.range(0));
    const double rate = static_cast<double>(state.range(1)) / 10;
    std::vector<double> queue;
    std::vector<double> reference;
    for (auto _ : state) {
        queue = QueueJitter(fps, rate);
        reference = ReferenceJitter(fps, rate);
    }
    const double release = -kToleranceMs / rate;
    const double p95 = Percentile(queue, 0.95);
    const double refP95 = Percentile(reference, 0.95);
    state.counters["median_ms"] = Percentile(queue, 0.5);
    state.counters["p95_ms"] = p95;
    state.counters["ref_median_ms"] = Percentile(reference, 0.5);
    state.counters["ref_p95_ms"] = refP95;
    state.counters["p95_late_ratio"] = (p95 - release) / (refP95 - release);
}

}  // namespace

// fps, rate × 10
BENCHMARK(BM_VideoQueueJitter)
    ->Args({30, 10})
    ->Args({60, 10})
    ->Args({30, 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
