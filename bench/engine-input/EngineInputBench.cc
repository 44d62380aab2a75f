// Cost of the input path per event: velocity estimation at the end of a drag
// for each strategy, subscriber dispatch, and the interaction dispatcher's routing.
#include <benchmark/benchmark.h>
#include "Core/AppContext.h"
#include "Core/Core.h"
#include "Engine/Control/FlingScroller.h"
#include "Engine/Control/InteractionDispatcher.h"
#include "Input/Input.h"
#include "Input/private/VelocityTracker.h"
#include "Input/private/inputMgr.h"

using namespace Oryol;
using namespace Oryol::_priv;

// The benchmark argument is an index into this table. DenseRange(0, 5) below covers its six
// entries, so the range has to change with the table.
static const char* const strategyNames[] = {"int2", "int1", "lsq2", "lsq3", "wlsq2-recent", "legacy"};

// a 20-sample drag, 8 ms apart, then the release velocity
static void BM_DragVelocity(benchmark::State& state) {
    VelocityTracker tracker(strategyNames[state.range(0)]);
    state.SetLabel(strategyNames[state.range(0)]);
    // Time is in microseconds and keeps growing over the iterations, so a new drag never carries
    // an earlier time than the one before it.
    int64_t t = 1000000;
    float vx = 0.0f, vy = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < 20; i++) {
            InputEvent e(i == 0 ? InputEvent::Type::PanningStarted : InputEvent::Type::Panning, t);
            // The finger moves by 10 and 3 units every 8 ms, a steady 1250 units per second in x
            // and 375 in y.
            e.TouchPosition[0] = glm::vec2(10.0f * i, 3.0f * i);
            tracker.addMovement(e);
            t += 8000;
        }
        benchmark::DoNotOptimize(tracker.getVelocity(0, &vx, &vy));
        // With the 8 ms already added after the last sample, the next drag starts 108 ms after
        // this one ended.
        t += 100000;
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_DragVelocity)->DenseRange(0, 5);

namespace {
struct Sink : InteractionArea {
    void OnInputEvent(const InputEvent& e) override { this->count++; }
    void Activate() override {}
    void DeActivate() override {}
    bool IsActive() override { return true; }
    void ResetAreas() override {}
    int64_t count = 0;
};

// Input is set up after the core and discarded before it. The destructor body runs before ctx is
// destroyed, so both are still there to be discarded.
struct Context {
    Context() {
        this->ctx.GetCore()->Setup();
        this->ctx.GetInput()->Setup(&this->ctx);
    }
    ~Context() {
        this->ctx.GetInput()->Discard();
        this->ctx.GetCore()->Discard();
    }
    AppContext ctx;
};
}  // namespace

// one mouse move through the subscriber table into a dispatcher with n rectangle areas
static void BM_MouseMoveRouting(benchmark::State& state) {
    const int n = int(state.range(0));
    Context c;
    InteractionDispatcher dispatcher(true, &c.ctx);
    // The vector gets its full size here and never grows, because the dispatcher is given pointers
    // to its elements. The extra last element is the default area.
    std::vector<Sink> sinks(n + 1);
    dispatcher.AddDefaultInteractionArea(&sinks[n]);
    for (int i = 0; i < n; i++) {
        // The areas start 100 units apart along x, at 0, 100, 200 and so on, and the index also
        // goes in as the last argument.
        dispatcher.AddInteractionArea(&sinks[i], glm::vec4(100.0f * i, 0.0f, 100.0f, 100.0f), i);
    }
    Mouse& mouse = c.ctx.GetInput()->Manager()->mouse;
    float x = 0.0f;
    for (auto _ : state) {
        mouse.onPosMov(glm::vec2(x, 50.0f));
        x += 7.0f;
        // The sweep runs past the start of the last area by up to 150 units. For n = 1, x takes
        // the values 0, 7, ... 147 and then returns to 0.
        if (x > 100.0f * n + 50.0f) x = 0.0f;
    }
    benchmark::DoNotOptimize(sinks[0].count);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMoveRouting)->Arg(1)->Arg(4)->Arg(16);

// one per-frame step of a running fling
static void BM_FlingStep(benchmark::State& state) {
    FlingScroller scroller;
    for (auto _ : state) {
        // A fling that has come to rest is started again, so the steps timed belong to a running
        // one. The occasional restart is part of the measured time.
        if (!scroller.IsRunning()) {
            scroller.Fling(0.0f, 0.0f, 3000.0f, -1200.0f, -1e6f, 1e6f, -1e6f, 1e6f);
        }
        scroller.ComputeOffset();
        benchmark::DoNotOptimize(scroller.GetCurrX());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlingStep);

BENCHMARK_MAIN();
