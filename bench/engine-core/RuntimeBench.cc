// Hand-off cost of the render-thread runtime: closures posted from another thread
// to a core module whose looper runs on its own thread.
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>
#include "Core/Core.h"

using namespace Oryol;

static void BM_PostClosureBurst(benchmark::State& state) {
    const int burst = int(state.range(0));
    Core core;
    std::atomic<bool> ready{false};
    std::thread renderThread([&] {
        core.Setup();
        ready = true;
        core.RunLooper();
        core.Discard();
    });
    while (!ready) {
        std::this_thread::yield();
    }
    std::atomic<int> ran{0};
    for (auto _ : state) {
        ran = 0;
        for (int i = 0; i < burst; i++) {
            core.PostClosure([&ran] { ran.fetch_add(1, std::memory_order_relaxed); }, 0);
        }
        while (ran.load(std::memory_order_relaxed) < burst) {
            std::this_thread::yield();
        }
    }
    core.PostClosure([&core] { core.QuitLoop(); }, 0);
    renderThread.join();
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_PostClosureBurst)->Arg(1)->Arg(64)->Arg(1024)->UseRealTime();
BENCHMARK_MAIN();
