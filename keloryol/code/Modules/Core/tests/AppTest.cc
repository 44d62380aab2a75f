#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Core/App.h"
#include "Core/private/qt/qtBridge.h"
#include "TestUtil.h"

using namespace Oryol;

namespace {

// records its callbacks; everything but the counters is touched on the render thread only
class RecordingApp : public App {
public:
    AppState::Code OnInit() override {
        this->calls.push_back("Init");
        return App::OnInit();
    }
    AppState::Code OnRunning() override {
        this->calls.push_back("Running");
        this->running++;
        return this->keepRunning ? AppState::Running : App::OnRunning();
    }
    AppState::Code OnCleanup() override {
        this->calls.push_back("Cleanup@" + std::to_string(this->frames.load()));
        return App::OnCleanup();
    }
    AppState::Code OnDestroy() override {
        this->calls.push_back("Destroy@" + std::to_string(this->frames.load()));
        return App::OnDestroy();
    }
    void onFrame() override {
        this->frames++;
        App::onFrame();
    }
    /// run fn on the render thread and wait for it
    void onRenderThread(std::function<void()> fn) {
        std::atomic<bool> done{false};
        this->core()->PostClosure(
            [&] {
            fn();
            done = true;
            },
            0);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool keepRunning = false;
    std::vector<std::string> calls;
    std::atomic<int> frames{0};
    std::atomic<int> running{0};
};

bool
waitFor(const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

const char* const BlockedInit = "App::onFrame(): state 'Init' is blocked, switching to Blocked state!\n";
std::string
switching(const char* state) {
    return std::string("App::onFrame(): Switching to app state '") + state + "'\n";
}

} // namespace

TEST(AppState, Names) {
    const std::vector<std::pair<int, const char*>> names = {
        {0, "InvalidAppState"}, {1, "Init"},    {2, "Running"},         {3, "Cleanup"},
        {4, "Destroy"},         {5, "Blocked"}, {6, "InvalidAppState"}, {7, "InvalidAppState"},
        {8, "InvalidAppState"}};
    for (const auto& n : names) {
        EXPECT_STREQ(AppState::ToString(AppState::Code(n.first)), n.second) << n.first;
    }
}

TEST(App, ConstructionBindsBridgeAndPlatformData) {
    OryolTest::LogCapture log;
    {
        App own;
        const Ptr<PlatformData>& pd = own.GetAppContext()->GetPlatformData();
        ASSERT_TRUE(pd);
        EXPECT_EQ(pd->bridge, own.GetBridge());
        EXPECT_EQ(own.GetCurrentState(), AppState::Init);
        EXPECT_EQ(own.GetPendingState(), AppState::InvalidAppState);
        EXPECT_EQ(own.GetFrameRate(), 60.0);
    }
    Ptr<PlatformData> shared(new PlatformData());
    {
        App app(shared);
        EXPECT_EQ(app.GetAppContext()->GetPlatformData(), shared);
        EXPECT_EQ(shared->bridge, app.GetBridge());
        EXPECT_EQ(shared->GetRefCount(), 2);
    }
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(log.Count("create App(no platform data)"), 1);
    EXPECT_EQ(log.Count("create App"), 1);
    EXPECT_EQ(log.Count("destruct App\n"), 2);
    EXPECT_EQ(log.Count("qtBridge discard\n"), 2);
}

TEST(App, WithoutOpenGLItStaysBlockedAndAStopRunsOnlyDestroy) {
    OryolTest::LogCapture log;
    RecordingApp app;
    app.StartMainLoop();
    EXPECT_FALSE(app.IsInsideRenderThread());
    int preRuns = 0;
    app.onRenderThread([&] {
        EXPECT_TRUE(app.IsInsideRenderThread());
        app.core()->PreRunLoop()->Add([&] { preRuns++; });
    });
    ASSERT_TRUE(waitFor([&] { return app.frames >= 6; }));
    app.onRenderThread([&] {
        EXPECT_EQ(app.GetCurrentState(), AppState::Blocked);
        EXPECT_EQ(app.GetPendingState(), AppState::Init);
        EXPECT_EQ(preRuns, 0); // blocked frames only sleep
    });
    app.StopMainLoop();
    EXPECT_EQ(log.Count(BlockedInit), 1);
    EXPECT_EQ(preRuns, 1); // the Destroy frame
    ASSERT_EQ(app.calls.size(), 1u);
    EXPECT_EQ(app.calls[0].rfind("Destroy@", 0), 0u);
    EXPECT_EQ(app.GetCurrentState(), AppState::InvalidAppState);
    EXPECT_EQ(log.Only({"=> App::StartMainLoopForWindowApp()\n", switching("Destroy"), "<= App::StartMainLoopForWindowApp()\n"}),
              (std::vector<std::string>{"=> App::StartMainLoopForWindowApp()\n", switching("Destroy"),
                                        "<= App::StartMainLoopForWindowApp()\n"}));
}

TEST(App, DefaultCallbacksFinishInFourTicksOnceInitIsUnblocked) {
    OryolTest::LogCapture log;
    RecordingApp app;
    app.StartMainLoop();
    int unblockedAt = 0;
    app.onRenderThread([&] {
        unblockedAt = app.frames;
        app.UnblockState(AppState::Init);
    });
    ASSERT_TRUE(waitFor([&] { return log.Count("<= App::StartMainLoopForWindowApp()\n") == 1; }));
    app.StopMainLoop(); // the thread has ended by itself; this only joins
    EXPECT_EQ(app.frames - unblockedAt, 4);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"Init", "Running", "Cleanup@" + std::to_string(unblockedAt + 3),
                                                   "Destroy@" + std::to_string(unblockedAt + 4)}));
    EXPECT_EQ(log.Only({switching("Init"), switching("Running"), switching("Cleanup"), switching("Destroy")}),
              (std::vector<std::string>{switching("Init"), switching("Running"), switching("Cleanup"), switching("Destroy")}));
}

TEST(App, StopWhileRunningCleansUpInTheQuitTickAndDestroysOneTickLater) {
    RecordingApp app;
    app.keepRunning = true;
    app.StartMainLoop();
    app.SetFrameRate(200.0);
    app.onRenderThread([&] {
        EXPECT_EQ(app.GetFrameRate(), 200.0);
        app.UnblockState(AppState::Init);
    });
    ASSERT_TRUE(waitFor([&] { return app.running >= 3; }));
    app.StopMainLoop();
    ASSERT_GE(app.calls.size(), 5u);
    EXPECT_EQ(app.calls[0], "Init");
    const std::string cleanup = app.calls[app.calls.size() - 2];
    const std::string destroy = app.calls.back();
    ASSERT_EQ(cleanup.rfind("Cleanup@", 0), 0u);
    ASSERT_EQ(destroy.rfind("Destroy@", 0), 0u);
    EXPECT_EQ(std::stoi(destroy.substr(8)), std::stoi(cleanup.substr(8)) + 1);
    for (size_t i = 1; i + 2 < app.calls.size(); i++) {
        EXPECT_EQ(app.calls[i], "Running");
    }
}

TEST(App, RestartGoesBackThroughABlockedInit) {
    OryolTest::LogCapture log;
    RecordingApp app;
    app.keepRunning = true;
    app.StartMainLoop();
    app.onRenderThread([&] { app.UnblockState(AppState::Init); });
    ASSERT_TRUE(waitFor([&] { return app.running >= 2; }));
    app.onRenderThread([&] { app.RequestRestart(); });
    // without a GL context nobody unblocks Init again
    ASSERT_TRUE(waitFor([&] { return log.Count(BlockedInit) == 2; }));
    app.onRenderThread([&] {
        EXPECT_EQ(app.GetCurrentState(), AppState::Blocked);
        // blocking twice and unblocking an unblocked state change nothing
        app.BlockState(AppState::Init);
        app.UnblockState(AppState::Running);
        app.UnblockState(AppState::Init);
    });
    const int before = app.running;
    ASSERT_TRUE(waitFor([&] { return app.running >= before + 2; }));
    app.StopMainLoop();
    std::vector<std::string> kinds;
    for (const std::string& c : app.calls) {
        const std::string k = c.substr(0, c.find('@'));
        if (kinds.empty() || kinds.back() != k) {
            kinds.push_back(k);
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"Init", "Running", "Cleanup", "Init", "Running", "Cleanup", "Destroy"}));
}

TEST(App, RequestQuitPassesThroughCleanupOnlyFromRunning) {
    OryolTest::LogCapture log;
    RecordingApp blocked;
    RecordingApp running;
    running.keepRunning = true;
    blocked.StartMainLoop();
    running.StartMainLoop();
    running.onRenderThread([&] { running.UnblockState(AppState::Init); });
    ASSERT_TRUE(waitFor([&] { return running.running >= 1 && blocked.frames >= 2; }));
    AppState::Code fromBlocked = AppState::InvalidAppState, fromRunning = AppState::InvalidAppState;
    blocked.onRenderThread([&] { fromBlocked = blocked.RequestQuit(); });
    running.onRenderThread([&] { fromRunning = running.RequestQuit(); });
    EXPECT_EQ(fromBlocked, AppState::Destroy);
    EXPECT_EQ(fromRunning, AppState::Cleanup);
    // both finish by themselves
    ASSERT_TRUE(waitFor([&] { return log.Count("<= App::StartMainLoopForWindowApp()\n") == 2; }));
    blocked.StopMainLoop();
    running.StopMainLoop();
    ASSERT_EQ(blocked.calls.size(), 1u);
    EXPECT_EQ(blocked.calls[0].rfind("Destroy@", 0), 0u);
    ASSERT_GE(running.calls.size(), 4u);
    EXPECT_EQ(running.calls[running.calls.size() - 2].rfind("Cleanup@", 0), 0u);
}
