#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Core/AppContext.h"
#include "Core/Core.h"
#include "TestUtil.h"

using namespace Oryol;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {

int64_t
intervalNs(double ms) {
    return int64_t(ms * 1000000.0);
}

// A periodic schedule on a clock that moves only when told to. Each run first catches
// the clock up to its target (the timer fired on time), then calls body(run index),
// which moves the clock by the run's duration and returns false to stop.
struct FakeSchedule {
    Clock::TimePoint now = Clock::TimePoint(std::chrono::seconds(1000));
    const Clock::TimePoint t0 = now;
    Core core;
    std::shared_ptr<Message> handle;
    std::vector<int64_t> targetsNs; // the target of runs 1, 2, ..., counted from the first run's start

    void run(double intervalMs, const std::function<bool(int)>& body) {
        core.SetClock([this] { return this->now; });
        core.Setup();
        int runs = 0;
        handle = core.PostInterval(
            [&] {
            Clock::TimePoint t;
            if (handle->Find("executeTime", &t)) {
                targetsNs.push_back((t - t0).count());
                now = std::max(now, t);
            }
            if (!body(runs++)) {
                core.QuitLoop();
            }
            },
            intervalMs);
        core.RunLooper();
        core.Discard();
    }
};

} // namespace

TEST(Core, ModuleIsNotSetUpUntilSetupAndRunsClosuresOnTheLoopingThread) {
    Core core;
    EXPECT_FALSE(core.IsValid());
    EXPECT_FALSE(core.GetLooper());
    core.Setup();
    EXPECT_TRUE(core.IsValid());
    EXPECT_NE(core.PreRunLoop(), core.PostRunLoop());
    ASSERT_TRUE(core.GetHandler());
    EXPECT_EQ(core.GetHandler()->looper.lock(), core.GetLooper());

    std::vector<int> order;
    core.PostClosure([&] { order.push_back(2); }, 20);
    core.PostClosure([&] { order.push_back(1); }, 0);
    core.PostClosure(
        [&] {
        order.push_back(3);
        core.QuitLoop();
        },
        40);
    core.RunLooper();
    core.Discard();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(core.IsValid());
}

TEST(Core, ClosuresFromTwoThreadsKeepEachThreadsOrder) {
    Core core;
    core.Setup();
    const int perThread = 300;
    std::vector<std::pair<int, int>> runs; // touched on the looping thread only
    auto poster = [&](int who) {
        for (int i = 0; i < perThread; i++) {
            core.PostClosure(
                [&runs, &core, who, i, perThread] {
                runs.emplace_back(who, i);
                if (int(runs.size()) == 2 * perThread) {
                    core.QuitLoop();
                }
                },
                0);
        }
    };
    std::thread a(poster, 0);
    std::thread b(poster, 1);
    core.RunLooper();
    a.join();
    b.join();
    core.Discard();
    ASSERT_EQ(runs.size(), size_t(2 * perThread));
    int next[2] = {0, 0};
    for (const auto& r : runs) {
        EXPECT_EQ(r.second, next[r.first]++);
    }
}

TEST(Core, IntervalTargetsDoNotDriftOver300TicksWithJitterAndSlowClosures) {
    const double intervalMs = 16.67;
    const int64_t step = intervalNs(intervalMs);
    uint32_t lcg = 12345;
    auto random = [&lcg](int64_t lo, int64_t hi) {
        lcg = lcg * 1664525u + 1013904223u;
        return lo + int64_t((lcg >> 8) % uint32_t(hi - lo));
    };
    FakeSchedule s;
    s.run(intervalMs, [&](int run) {
        // each run ends anywhere from 0.95 ms before to 0.95 ms after the next target:
        // short or long runs and late timers must not move the schedule
        s.now = s.t0 + nanoseconds(step * (run + 1) + random(-950000, 950000));
        return run + 1 < 300;
    });
    ASSERT_EQ(s.targetsNs.size(), 299u);
    for (size_t n = 0; n < s.targetsNs.size(); n++) {
        EXPECT_EQ(s.targetsNs[n], int64_t(n + 1) * step) << "run " << n + 1;
    }
}

TEST(Core, AnIntervalThatFellBehindSkipsMissedTargetsInsteadOfBursting) {
    FakeSchedule s;
    s.run(10.0, [&](int run) {
        // run 1 (due at 10 ms) takes 35 ms, every other run 1 ms
        s.now += milliseconds(1 == run ? 35 : 1);
        return run < 5;
    });
    // the late run ended at 45 ms: the next starts at once with that as its target, then 10 ms steps
    const int64_t ms = 1000000;
    EXPECT_EQ(s.targetsNs, (std::vector<int64_t>{10 * ms, 45 * ms, 55 * ms, 65 * ms, 75 * ms}));
}

TEST(Core, NextIntervalStepTable) {
    const Clock::TimePoint base(std::chrono::seconds(50));
    auto at = [&](int64_t us) { return base + microseconds(us); };
    struct Case {
        const char* what;
        bool hadTarget;
        int64_t targetUs, startUs, nowUs;
        double intervalMs;
        int64_t nextUs;
        int delayMs;
    };
    const Case cases[] = {
        {"first run is anchored at its start", false, 0, 0, 3000, 10.0, 10000, 7},
        {"later runs advance from the target, not the start", true, 10000, 10400, 12000, 10.0, 20000, 8},
        {"a run may start before its target", true, 20000, 19500, 21000, 10.0, 30000, 9},
        {"behind by less than 1 ms is not behind", true, 30000, 30000, 40900, 10.0, 40000, 0},
        {"behind by 1 ms or more skips to start plus interval", true, 40000, 48000, 51000, 10.0, 58000, 7},
        {"and when that has passed too, runs at once", true, 10000, 10000, 45000, 10.0, 45000, 0},
        {"fractional intervals are cut to whole ns", false, 0, 0, 0, 16.67, 16670, 16},
    };
    for (const Case& c : cases) {
        const _priv::intervalStep s = _priv::nextIntervalStep(c.hadTarget, at(c.targetUs), at(c.startUs), at(c.nowUs),
                                                              c.intervalMs);
        EXPECT_EQ(std::chrono::duration_cast<microseconds>(s.next - base).count(), c.nextUs) << c.what;
        EXPECT_EQ(s.delayMs, c.delayMs) << c.what;
    }
}

TEST(Core, ANewIntervalValueAppliesFromTheNextRearm) {
    FakeSchedule s;
    s.run(16.67, [&](int run) {
        if (1 == run) {
            // like a frame-rate change: a closure between ticks puts the new period
            s.core.PostClosure([&] { s.handle->Put("interval", 33.33); }, 0);
        }
        s.now += microseconds(200);
        return run < 4;
    });
    const int64_t a = intervalNs(16.67), b = intervalNs(33.33);
    // run 2 was planned before the change and keeps its time; the one after it is 33.33 ms later
    EXPECT_EQ(s.targetsNs, (std::vector<int64_t>{a, 2 * a, 2 * a + b, 2 * a + 2 * b}));
}

TEST(Core, ClosuresHeldBackForAnEventRunAfterItIsSignalled) {
    Core core;
    core.Setup();
    std::vector<std::string> order;
    auto rec = [&order](const char* s) { return [&order, s] { order.push_back(s); }; };
    core.PostClosure(rec("before"), 0);
    core.PostClosureAfterEvent("Init", rec("held-1"));
    core.PostClosureAfterEvent("Other", rec("other"));
    core.SignalEvent("Init");
    core.PostClosure(rec("queued-before-signal-ran"), 0);
    core.PostClosureAfterEvent("Init", rec("held-2"));
    core.SignalEvent("Init"); // the second signal releases nothing again
    core.PostClosure(
        [&] {
        // the event is signalled now: this one is sent without waiting
        core.PostClosureAfterEvent("Init", rec("after-signal"));
        core.PostClosure(rec("plain"), 0);
        core.PostClosure([&] { core.QuitLoop(); }, 0);
        },
        0);
    core.RunLooper();
    core.Discard();
    EXPECT_EQ(order,
              (std::vector<std::string>{"before", "queued-before-signal-ran", "held-1", "held-2", "after-signal", "plain"}));
}

TEST(Core, PostingAfterDiscardIsDroppedWithTheLooperLine) {
    OryolTest::LogCapture log;
    Core core;
    core.Setup();
    core.PostClosure([&] { core.QuitLoop(); }, 0);
    core.RunLooper();
    core.Discard();
    bool ran = false;
    core.PostClosure([&] { ran = true; }, 0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(log.Count("post message 0, looper not exits now\n"), 1);
    // a discarded module can be set up again
    core.Setup();
    core.PostClosure(
        [&] {
        ran = true;
        core.QuitLoop();
        },
        0);
    core.RunLooper();
    core.Discard();
    EXPECT_TRUE(ran);
}

TEST(CoreDeathTest, MisuseIsAnEngineAssertion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            Core c;
            c.Discard();
        },
        OryolTest::AssertRegex("IsValid()"));
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            Core c;
            c.PreRunLoop();
        },
        OryolTest::AssertRegex("preRunLoop"));
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            Core c;
            c.PostRunLoop();
        },
        OryolTest::AssertRegex("postRunLoop"));
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            Core c;
            c.Setup();
            c.GetHandler()->obtainMessage(Core::RunOnce)->sendToTarget(0);
            c.RunLooper();
        },
        OryolTest::AssertRegex("msg->Find<Closure >(\"closure\", &closure)"));
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            Core c;
            c.Setup();
            c.GetHandler()->obtainMessage(Core::RunPeriodically)->Put<Closure>("closure", [] {})->sendToTarget(0);
            c.RunLooper();
        },
        OryolTest::AssertRegex("msg->Find<double>(\"interval\", &intervalMs)"));
}

//------------------------------------------------------------------------------
namespace {
// stand-ins for the facades: the context only stores what the factories return
int gfxMade = 0, gfxFreed = 0, inputMade = 0, inputFreed = 0;
AppContext* gfxContext = nullptr;
char gfxToken, inputToken;
Gfx*
makeGfx(AppContext* ctx) {
    gfxMade++;
    gfxContext = ctx;
    return reinterpret_cast<Gfx*>(&gfxToken);
}
void
freeGfx(Gfx* g) {
    EXPECT_EQ(reinterpret_cast<char*>(g), &gfxToken);
    gfxFreed++;
}
Input*
makeInput(AppContext*) {
    inputMade++;
    return reinterpret_cast<Input*>(&inputToken);
}
void
freeInput(Input* i) {
    EXPECT_EQ(reinterpret_cast<char*>(i), &inputToken);
    inputFreed++;
}
} // namespace

TEST(AppContext, OwnsItsModulesFromConstructionToDestruction) {
    gfxMade = gfxFreed = inputMade = inputFreed = 0;
    {
        AppContext plain;
        EXPECT_NE(plain.GetCore(), nullptr);
        EXPECT_FALSE(plain.GetCore()->IsValid());
        EXPECT_EQ(plain.GetGfx(), nullptr); // no facade registered in this program
        EXPECT_EQ(plain.GetInput(), nullptr);
        EXPECT_FALSE(plain.GetPlatformData());
    }
    AppContext::SetGfxFactory(&makeGfx, &freeGfx);
    AppContext::SetInputFactory(&makeInput, &freeInput);
    {
        AppContext ctx;
        EXPECT_EQ(reinterpret_cast<char*>(ctx.GetGfx()), &gfxToken);
        EXPECT_EQ(reinterpret_cast<char*>(ctx.GetInput()), &inputToken);
        EXPECT_EQ(gfxContext, &ctx);
        EXPECT_EQ(gfxFreed + inputFreed, 0);
    }
    AppContext::SetGfxFactory(nullptr, nullptr);
    AppContext::SetInputFactory(nullptr, nullptr);
    EXPECT_EQ(gfxMade, 1);
    EXPECT_EQ(gfxFreed, 1);
    EXPECT_EQ(inputMade, 1);
    EXPECT_EQ(inputFreed, 1);
}

TEST(AppContext, PlatformDataIsCountedOncePerContext) {
    Ptr<PlatformData> a(new PlatformData());
    Ptr<PlatformData> b(new PlatformData());
    {
        AppContext ctx;
        ctx.SetPlatformData(a);
        ctx.SetPlatformData(a);
        EXPECT_EQ(a->GetRefCount(), 2);
        ctx.SetPlatformData(b);
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(b->GetRefCount(), 2);
        EXPECT_EQ(ctx.GetPlatformData(), b);
    }
    EXPECT_EQ(b->GetRefCount(), 1);
}

TEST(AppContext, DeletingASetUpContextStillFreesLooperAndHandler) {
    std::weak_ptr<Looper> looper;
    std::weak_ptr<CoreHandler> handler;
    {
        AppContext ctx;
        ctx.GetCore()->Setup();
        looper = ctx.GetCore()->GetLooper();
        handler = ctx.GetCore()->GetHandler();
        EXPECT_FALSE(looper.expired());
    }
    EXPECT_TRUE(looper.expired());
    EXPECT_TRUE(handler.expired());
}
