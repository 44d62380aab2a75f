// Post-to-handle latency of the event dispatcher, and how late 10 ms timers fire while other
// threads keep the loop busy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "eventloop/EventDispatcher.h"

namespace {

using vel::Event;
using vel::EventClockNowNs;

// Measured events are answered through a promise whose pointer travels in the event; load events
// return at once and serve only to occupy the loop.
class StampHandler : public vel::EventHandler {
public:
    static constexpr int kMeasured = 1;
    static constexpr int kLoad = 2;

    void HandleEvent(const std::shared_ptr<Event>& event) override {
        if (event->GetType() != kMeasured) return;
        // The clock is read before the data lookup, so the lookup doesn't add to the measured
        // delay.
        int64_t now = EventClockNowNs();
        std::promise<int64_t>* done = nullptr;
        event->GetDataCopy("done", done);
        done->set_value(now - event->GetDueTimeNs());
    }
};

struct Loop {
    Loop() {
        dispatcher = std::make_shared<vel::EventDispatcher>();
        dispatcher->SetName("bench");
        dispatcher->Run();
        handler = std::make_shared<StampHandler>();
    }
    ~Loop() {
        dispatcher->Stop();
        dispatcher->Release();
    }
    // Delay from the event's due time (its post time for undelayed events) to its handler.
    int64_t Measure(int delayMs) {
        // The promise lives on this stack frame and the event carries just its address. That holds
        // because get() blocks until the handler has set the value, which also means each caller
        // has one measured event in flight at a time.
        std::promise<int64_t> done;
        auto future = done.get_future();
        vel::NewEvent(StampHandler::kMeasured, handler, dispatcher)->SetData("done", &done)->PostWithDelay(delayMs);
        return future.get();
    }
    std::shared_ptr<vel::EventDispatcher> dispatcher;
    std::shared_ptr<StampHandler> handler;
};

void Report(benchmark::State& state, std::vector<int64_t> samplesNs) {
    if (samplesNs.empty()) return;
    std::sort(samplesNs.begin(), samplesNs.end());
    // The index is rounded down: with 200 samples the median is 0.5 * 199 = 99.5, so element 99.
    // The early return on an empty vector keeps size() - 1 from wrapping around. Dividing by 1000
    // turns nanoseconds into microseconds.
    auto at = [&](double q) { return samplesNs[static_cast<size_t>(q * (samplesNs.size() - 1))] / 1000.0; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = samplesNs.back() / 1000.0;
}

void BM_PostToHandleLatency(benchmark::State& state) {
    Loop loop;
    std::vector<int64_t> samples;
    for (auto _ : state) samples.push_back(loop.Measure(0));
    Report(state, samples);
}
BENCHMARK(BM_PostToHandleLatency)->Iterations(20000)->UseRealTime();

// Timers of 10 ms while `state.range(0)` threads post undelayed events as fast as they can.
void BM_TimerAccuracyUnderLoad(benchmark::State& state) {
    Loop loop;
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    // With argument 0 no thread starts, which gives the idle baseline for the loaded case.
    for (int i = 0; i < state.range(0); ++i) {
        load.emplace_back([&] {
            // Relaxed order is enough, since the flag publishes no other data.
            while (!stop.load(std::memory_order_relaxed)) {
                vel::NewEvent(StampHandler::kLoad, loop.handler, loop.dispatcher)->Post();
                std::this_thread::yield();
            }
        });
    }
    std::vector<int64_t> lateness;
    for (auto _ : state) lateness.push_back(loop.Measure(10));
    // The load threads use loop by reference, so they must be stopped and joined before it is
    // destroyed at the end of this function. Destroying a std::thread that is still joinable would
    // also terminate the program.
    stop = true;
    for (auto& thread : load) thread.join();
    Report(state, lateness);
}
BENCHMARK(BM_TimerAccuracyUnderLoad)->Arg(0)->Arg(2)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
