// Several sources at once on their own threads, their ends, and what one process of a host gets:
// the library's lines logged once, its own log file, and no window system.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "HostedLibrary.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "ThreadCount.h"

namespace vel_testing {
namespace {

// Renders into a buffer that is thrown away and returns just the result code: 0 for a frame, -1
// for a refusal. The buffer is sized from the source's own width and height.
int32_t FrameAt(Source& source, int64_t timeMs) {
    std::vector<uint8_t> pixels(size_t(source.GetWidth()) * source.GetHeight() * 4);
    return source.GetVideoFrameBGRA(timeMs, pixels.data());
}

TEST(MediaSourceThreads, TwoSourcesRenderAtOnceAndClosingOneLeavesTheOtherRendering) {
    std::mutex mutex;
    std::condition_variable changed;
    bool firstClosed = false;
    // Each vector is filled by one thread and read after both joins, so neither needs the mutex.
    std::vector<int32_t> first, second;
    std::thread a([&] {
        SourceHandle source = Allocate(FixturePath("merged"));
        if (source->Prepare()) {
            for (int64_t t : {0, 100, 200, 300}) first.push_back(FrameAt(*source, t));
        }
        // Close comes before the flag, so the other thread's last frame is requested when this
        // source has already been closed. Both steps stand outside the if: should Prepare fail,
        // the flag is still set and the other thread does not wait forever.
        source->Close();
        std::lock_guard<std::mutex> lock(mutex);
        firstClosed = true;
        changed.notify_all();
    });
    std::thread b([&] {
        SourceHandle source = Allocate(FixturePath("photo"));
        // Leaving early keeps the vector empty, which the comparison with four zeros then reports
        // on the main thread.
        if (!source->Prepare()) return;
        for (int64_t t : {0, 100, 200}) second.push_back(FrameAt(*source, t));
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers the case where the first source closed before this wait began; a
        // notification sent earlier would otherwise be missed.
        changed.wait(lock, [&] { return firstClosed; });
        // The mutex guards just the flag, so it is released before the render.
        lock.unlock();
        second.push_back(FrameAt(*source, 300));
    });
    a.join();
    b.join();
    EXPECT_EQ(first, std::vector<int32_t>(4, 0));
    // Three frames while the other source may be running and one after its Close make four zeros.
    EXPECT_EQ(second, std::vector<int32_t>(4, 0));
}

TEST(MediaSourceThreads, CloseTwiceThenDeleteLeavesNoThread) {
    // One source first: what a process starts once (the GL driver's threads) is not counted.
    {
        SourceHandle warmUp = Allocate(FixturePath("merged"));
        ASSERT_TRUE(warmUp->Prepare());
        ASSERT_EQ(FrameAt(*warmUp, 0), 0);
    }
    // Counted after the warm-up source has gone out of scope, so its own threads should not be
    // part of the baseline.
    const size_t before = ThreadCount();
    SourceHandle source = Allocate(FixturePath("twocut"));
    ASSERT_TRUE(source->Prepare());
    ASSERT_EQ(FrameAt(*source, 0), 0);
    EXPECT_GT(ThreadCount(), before);
    source->Close();
    source->Close();
    // After Close a request must come back with -1 and not wait for a worker that has ended.
    EXPECT_EQ(FrameAt(*source, 100), -1);
    source.reset();
    EXPECT_EQ(ThreadCountReaching(before), before);
    // Closed before it was prepared, and never prepared at all.
    SourceHandle unprepared = Allocate(FixturePath("merged"));
    unprepared->Close();
    unprepared.reset();
    EXPECT_EQ(ThreadCountReaching(before), before);
}

// A file that cannot be opened gives an empty string, so a missing log shows up as a count of 0 in
// the caller.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MediaSourceProcess, WithoutADisplayAFrameRequestAnswersMinusOneAndTheHostLives) {
    const std::string file = FixturePath("merged");
    int code = -1;
    // The two variables are named without a value, unlike the NAME=value pairs of the next test,
    // because this host has to run without a display.
    const std::string out =
        RunHost({"DISPLAY", "WAYLAND_DISPLAY"}, {"open=" + file, "bgra=0=/dev/null", "bgra=100=/dev/null"}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find(file + " prepare=1"), std::string::npos) << out;
    EXPECT_NE(out.find("bgra 0 result=-1"), std::string::npos) << out;
    // The second request must be answered as well: the first failure may neither end the host nor
    // block the source.
    EXPECT_NE(out.find("bgra 100 result=-1"), std::string::npos) << out;
    EXPECT_NE(out.find("glfwDisplayMgr: failed to setup GLFW!"), std::string::npos) << out;
}

TEST(MediaSourceProcess, OneProcessLogsItsSetUpOnceIntoItsOwnLogFile) {
    const vel_testing::TempDir home;
    int code = -1;
    std::vector<std::string> args;
    for (const char* name : {"merged", "twocut", "photo"}) {
        args.push_back("open=" + FixturePath(name));
        args.push_back("bgra=0=/dev/null");
    }
    // HOME and XDG_DATA_HOME both lie inside the temporary directory, so the run's log lands where
    // it can be counted and a log in the real home is left alone.
    const std::string out =
        RunHost({"HOME=" + home.path().string(), "XDG_DATA_HOME=" + home.File("data")}, args, &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(vel_testing::CountOf(out, " prepare=1 "), 3u) << out;
    EXPECT_EQ(vel_testing::CountOf(out, "bgra 0 result=0"), 3u) << out;
    const std::string logPath = home.File("velmora/velplugin.log");
    ASSERT_TRUE(std::filesystem::exists(logPath));
    size_t logFiles = 0;
    // The search covers all of HOME, including the data directory below it, so a second copy
    // written under XDG_DATA_HOME would be counted too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (entry.path().filename() == "velplugin.log") ++logFiles;
    }
    EXPECT_EQ(logFiles, 1u);
    // Lines from before the first render reach the console only; the file starts with the set-up.
    EXPECT_EQ(vel_testing::CountOf(out, "load cuda result: -1"), 1u) << out;
    EXPECT_EQ(vel_testing::CountOf(out, "load cuda runtime result: "), 1u) << out;
    EXPECT_EQ(vel_testing::CountOf(out, "platform setup"), 1u) << out;
    // With the load result at -1, these messages from further CUDA steps must not appear.
    for (const char* line : {"Could not initialize the CUDA driver API", "Could not get the device number",
                             "create cuda context failed"}) {
        EXPECT_EQ(out.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(vel_testing::CountOf(ReadFile(logPath), "platform setup"), 1u);
}

}  // namespace
}  // namespace vel_testing
