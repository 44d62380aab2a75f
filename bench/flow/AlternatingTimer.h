#pragma once

// Times our call and the reference's once per iteration on the same input, alternating which
// goes first so that the ratio holds under a changing machine load. The iteration time is ours;
// the counters "ms", "opencv_ms" and "ratio" (ours / reference) are per call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace vel {
namespace bench {

inline void TimeAlternating(benchmark::State& state, const std::function<void()>& ours,
                            const std::function<void()>& reference, const std::function<void()>& next = {}) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point since) {
        return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    };
    double oursMs = 0, referenceMs = 0;
    int64_t iteration = 0;
    for (auto _ : state) {
        const bool oursFirst = iteration++ % 2 == 0;
        double a = 0, b = 0;
        for (int k = 0; k < 2; ++k) {
            const Clock::time_point t0 = Clock::now();
            if ((k == 0) == oursFirst) {
                ours();
                a = ms(t0);
            } else {
                reference();
                b = ms(t0);
            }
        }
        if (next) next();
        oursMs += a;
        referenceMs += b;
        state.SetIterationTime(a / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = oursMs / n;
    state.counters["opencv_ms"] = referenceMs / n;
    state.counters["ratio"] = oursMs / referenceMs;
}

}  // namespace bench
}  // namespace vel
