//------------------------------------------------------------------------------
//  The GLFW display manager on a real window system (Xvfb, Mesa), in a
//  process without a Qt GUI application: hidden 1 x 1 windows with their own
//  3.3 core contexts, several at once on their own threads, GLFW started with
//  the first display and ended after the last, and no window system.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include "Core/AppContext.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include "Gfx/private/gfxState.h"
#include "Gfx/private/gl/glLoader.h"
#include "LogCapture.h"

using namespace Oryol;
using namespace Oryol::_priv;

namespace {

glfwDisplayMgr&
managerOf(OffscreenEnv& env) {
    // The reference points into the graphics state of the environment, so it must not be used
    // after that state is discarded. The tests check IsValid first and ask again after a new
    // Setup.
    return env.gfx()->GetState()->displayManager.glfwManager;
}

// Clears the default framebuffer to the colour and reads its one pixel back.
uint32_t
clearAndRead(uint8_t r, uint8_t g, uint8_t b) {
    // Needs the display's context to be current on the calling thread. Framebuffer 0 is the
    // window's own, so the result shows that this window can really be rendered to.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 1, 1);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Starts at zero, so if the read fails the result is 0 and cannot match the non-black colours
    // the tests use.
    uint8_t pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Alpha is left out of the comparison. Red sits in the lowest byte: 10, 200, 30 becomes
    // 0x1EC80A.
    return uint32_t(pixel[0]) | (uint32_t(pixel[1]) << 8) | (uint32_t(pixel[2]) << 16);
}

uint32_t
rgb(uint8_t r, uint8_t g, uint8_t b) {
    // Must pack the bytes as clearAndRead does, since the two results are compared directly.
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

} // namespace

//------------------------------------------------------------------------------
TEST(GlfwDisplayMgr, GivesAHidden1x1WindowWithA33CoreContextCurrentOnTheThread) {
    OffscreenEnv env(nullptr, GfxSetup::GlfwDisplay);
    ASSERT_TRUE(env.IsValid());
    EXPECT_TRUE(env.gfx()->GetState()->displayManager.IsGlfw());
    glfwDisplayMgr& mgr = managerOf(env);
    GLFWwindow* window = mgr.Window();
    ASSERT_NE(window, nullptr);
    // Constructing the environment has already made the context current on this thread, which the
    // direct GL calls below depend on.
    EXPECT_EQ(glfwGetCurrentContext(), window);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_VISIBLE), GLFW_FALSE);
    int width = 0, height = 0;
    glfwGetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(env.gfx()->DisplayAttrs().WindowWidth, 1);
    EXPECT_EQ(env.gfx()->DisplayAttrs().FramebufferHeight, 1);
    EXPECT_EQ(env.setup.Title, String());

    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // A driver may return a newer version than the one requested, so this is a lower bound: 3.3
    // gives 33 and 4.5 gives 45.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_EQ(clearAndRead(10, 200, 30), rgb(10, 200, 30));
    // The count covers the whole process, so the value 1 also requires that earlier tests left no
    // display behind.
    EXPECT_EQ(glfwDisplayMgr::LiveDisplays(), 1);
}

//------------------------------------------------------------------------------
TEST(GlfwDisplayMgr, ADiscardedDisplaySetsUpAgainAndNoDisplayIsLiveInBetween) {
    OffscreenEnv env(nullptr, GfxSetup::GlfwDisplay);
    ASSERT_TRUE(env.IsValid());
    Gfx* gfx = env.gfx();
    // A copy of the setup lets the second Setup run with the same values after Discard has ended
    // the first display.
    const GfxSetup setup = env.setup;
    gfx->Discard();
    EXPECT_FALSE(gfx->IsValid());
    EXPECT_EQ(glfwDisplayMgr::LiveDisplays(), 0);
    gfx->Setup(setup);
    ASSERT_TRUE(gfx->IsValid());
    // The manager is looked up anew here instead of holding a reference across Discard.
    EXPECT_NE(managerOf(env).Window(), nullptr);
    EXPECT_EQ(glfwDisplayMgr::LiveDisplays(), 1);
    EXPECT_EQ(clearAndRead(90, 20, 240), rgb(90, 20, 240));
}

//------------------------------------------------------------------------------
TEST(GlfwDisplayMgr, AZeroFramebufferEventChangesNothingAndARealOneIsTakenOverByTheOwner) {
    OffscreenEnv env(nullptr, GfxSetup::GlfwDisplay);
    ASSERT_TRUE(env.IsValid());
    glfwDisplayMgr& mgr = managerOf(env);
    const DisplayAttrs before = mgr.GetDisplayAttrs();
    // Calls the handler directly in place of a real resize. A size with a zero in either dimension
    // is dropped, so 0 x 9 must not be taken over in part.
    mgr.OnFramebufferSize(0, 0);
    mgr.OnFramebufferSize(0, 9);
    mgr.ProcessSystemEvents();
    EXPECT_EQ(mgr.GetDisplayAttrs().FramebufferWidth, before.FramebufferWidth);
    EXPECT_EQ(mgr.GetDisplayAttrs().FramebufferHeight, before.FramebufferHeight);

    int announced = 0;
    mgr.Subscribe([&announced](const GfxEvent&) { announced++; });
    mgr.OnFramebufferSize(5, 7);
    // The new size is checked after the owner has processed its events, which is the step that
    // takes it over and tells the subscribers.
    mgr.ProcessSystemEvents();
    EXPECT_EQ(mgr.GetDisplayAttrs().FramebufferWidth, 5);
    EXPECT_EQ(mgr.GetDisplayAttrs().FramebufferHeight, 7);
    // Width and height change together and give a single event, not one for each dimension.
    EXPECT_EQ(announced, 1);
}

//------------------------------------------------------------------------------
TEST(GlfwDisplayMgr, DisplaysOnTwoThreadsRenderAtOnceAndEndingOneLeavesTheOther) {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex, together with firstGone. The count makes sure both displays exist at
    // the same time before the first one ends.
    int ready = 0;
    bool firstGone = false;
    uint32_t secondBefore = 0, secondAfter = 0, first = 0;
    std::thread a([&] {
        {
            OffscreenEnv env(nullptr, GfxSetup::GlfwDisplay);
            // An invalid environment skips the drawing but still goes on to count itself as ready;
            // otherwise the other thread would wait forever. The colour then stays 0 and fails the
            // check after the join.
            if (env.IsValid()) first = clearAndRead(200, 0, 0);
            std::unique_lock<std::mutex> lock(mutex);
            ready++;
            changed.notify_all();
            // Waits inside the scope so the display stays alive until the second one has rendered.
            // On leaving the scope the lock is released before the environment is destroyed,
            // because locals go in reverse order.
            changed.wait(lock, [&] { return ready == 2; });
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Set after the inner scope has closed, so the second thread wakes up when the first
        // display is completely gone.
        firstGone = true;
        changed.notify_all();
    });
    std::thread b([&] {
        OffscreenEnv env(nullptr, GfxSetup::GlfwDisplay);
        if (env.IsValid()) secondBefore = clearAndRead(0, 0, 200);
        std::unique_lock<std::mutex> lock(mutex);
        ready++;
        changed.notify_all();
        changed.wait(lock, [&] { return firstGone; });
        // The mutex has done its work here, and the GL calls and the teardown should not run while
        // holding it.
        lock.unlock();
        if (env.IsValid()) {
            // Event processing and drawing on the remaining display must still work after the
            // other thread's display has ended.
            env.gfx()->GetState()->displayManager.ProcessSystemEvents();
            secondAfter = clearAndRead(0, 150, 0);
        }
    });
    a.join();
    b.join();
    EXPECT_EQ(first, rgb(200, 0, 0));
    EXPECT_EQ(secondBefore, rgb(0, 0, 200));
    EXPECT_EQ(secondAfter, rgb(0, 150, 0));
    EXPECT_EQ(glfwDisplayMgr::LiveDisplays(), 0);
}

//------------------------------------------------------------------------------
TEST(GlfwDisplayMgr, WithoutAWindowSystemTheEnvironmentIsInvalidAndTheErrorLogged) {
    const char* display = std::getenv("DISPLAY");
    // Copied into a string because the pointer from getenv may become invalid once the environment
    // is changed.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Starts as true so that the expectation fails if the captured function does not run.
    bool valid = true;
    const std::string log = vel_testing::CaptureAll([&valid] {
        OffscreenEnv env(nullptr, GfxSetup::GlfwDisplay);
        valid = env.IsValid();
    });
    // Has to be restored before the second environment below, which needs the window system again.
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_FALSE(valid);
    EXPECT_NE(log.find("glfwDisplayMgr: failed to setup GLFW!"), std::string::npos) << log;
    EXPECT_EQ(glfwDisplayMgr::LiveDisplays(), 0);
    // the window system back, GLFW starts again
    OffscreenEnv env(nullptr, GfxSetup::GlfwDisplay);
    EXPECT_TRUE(env.IsValid());
}

//------------------------------------------------------------------------------
TEST(GlfwDisplayMgr, AnEndedHiddenWindowCarriesTheNextDisplayOnAnotherThreadFromAFreshState) {
    GLFWwindow* first = nullptr;
    {
        OffscreenEnv env(nullptr, GfxSetup::GlfwDisplay);
        ASSERT_TRUE(env.IsValid());
        first = managerOf(env).Window();
        // Sets three pieces of context state away from their GL defaults, which are 4, 0 and
        // texture unit 0. If they leaked into the next display, the queries on the other thread
        // would see 1, 7 and unit 3.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
        glActiveTexture(GL_TEXTURE3);
    }
    // A GL context can be current on one thread at a time, so this thread has to let go of it
    // before another thread can take over the window.
    EXPECT_EQ(glfwGetCurrentContext(), nullptr);
    EXPECT_EQ(glfwDisplayMgr::LiveDisplays(), 0);
    GLFWwindow* second = nullptr;
    // The starting values differ from the expected ones, so an early return or a failed query
    // cannot pass as a reset state.
    GLint packAlignment = 0, unpackRowLength = -1, activeTexture = 0;
    uint32_t pixel = 0;
    std::thread other([&] {
        OffscreenEnv env(nullptr, GfxSetup::GlfwDisplay);
        if (!env.IsValid()) return;
        second = managerOf(env).Window();
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        pixel = clearAndRead(30, 60, 90);
    });
    other.join();
    // The same window comes back, so ending a display does not rule out its reuse; the state
    // checks below show that the reuse is not visible to GL code.
    EXPECT_EQ(second, first);
    EXPECT_EQ(packAlignment, 4);
    EXPECT_EQ(unpackRowLength, 0);
    EXPECT_EQ(activeTexture, GL_TEXTURE0);
    EXPECT_EQ(pixel, rgb(30, 60, 90));
    EXPECT_EQ(glfwDisplayMgr::LiveDisplays(), 0);
}
