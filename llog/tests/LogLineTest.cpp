/*
 * Captures stdout and stderr, or reads back a log file, and compares the logger's lines with the
 * expected text; the time and path helpers are called directly. The tests share one LogConfig and
 * one LogSink, so a test that changes the level has to leave it at VERBOSE, which others rely on.
 * PrefixPattern fits only lines logged by the test's own thread, so the threaded test brings its
 * own pattern.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "LogTestUtil.h"
#include "llog/llog.h"

using vel_testing::Literal;
using vel_testing::PrefixPattern;

namespace {

// Counts how often a streamed operand is evaluated, which shows whether a log statement ran its
// right-hand side.
int g_built = 0;
int CountBuild() { return ++g_built; }

TEST(LogLineTest, LineLayoutAndRouting) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The log statement must stay directly below this line, as __LINE__ + 1 names the next one.
    const int infoLine = __LINE__ + 1;
    LLOG(INFO) << "hello " << 42;
    const int verboseLine = __LINE__ + 1;
    LLOG(VERBOSE) << "quiet";
    const int warnLine = __LINE__ + 1;
    LLOG(WARNING) << "careful";
    const int errorLine = __LINE__ + 1;
    LLOG(ERROR) << "broken";
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    const std::string file = "LogLineTest.cpp:";
    // regex_match has to cover the whole capture, so a line sent to the wrong stream or written
    // twice fails as well.
    EXPECT_TRUE(
        std::regex_match(out, std::regex(PrefixPattern() + "I " + file + std::to_string(infoLine) + ":  hello 42\n" +
                                         PrefixPattern() + "V " + file + std::to_string(verboseLine) + ":  quiet\n")))
        << out;
    EXPECT_TRUE(
        std::regex_match(err, std::regex(PrefixPattern() + "W " + file + std::to_string(warnLine) + ":  careful\n" +
                                         PrefixPattern() + "E " + file + std::to_string(errorLine) + ":  broken\n")))
        << err;
}

TEST(LogLineTest, TimeStampLayout) {
    vel_testing::UseUtc();
    // 1772114587045 splits into 1772114587 s and 45 ms, padded to 045. The last case adds ten
    // hours to 14:03:00, which passes midnight and moves the date to 02-27.
    EXPECT_EQ(llog::FormatTime(1772114587045), "[02-26 14:03:07.045]");
    EXPECT_EQ(llog::FormatTime(7), "[01-01 00:00:00.007]");
    EXPECT_EQ(llog::FormatTime(1772114587999), "[02-26 14:03:07.999]");
    EXPECT_EQ(llog::FormatTime(1772114580000 + 3600 * 1000 * 10), "[02-27 00:03:00.000]");
}

// Without a backslash the whole name comes back; with nothing after the last one the result is
// empty.
TEST(LogLineTest, BaseNameCutsAtLastBackslash) {
    EXPECT_EQ(llog::BaseName("C:\\a\\b\\x.src"), "x.src");
    EXPECT_EQ(llog::BaseName("x.src"), "x.src");
    EXPECT_EQ(llog::BaseName("dir\\"), "");
}

TEST(LogLineTest, SetOptionTakesExactLevelNames) {
    auto& config = llog::LogConfig::Instance();
    EXPECT_EQ(config.MinLevel(), llog::LEVEL_VERBOSE);
    // Option 0 returns true even for a name it does not know and then keeps the level, so the
    // return value alone does not show that a level was set.
    EXPECT_TRUE(config.SetOption(0, "warning"));
    EXPECT_TRUE(config.SetOption(0, "WARN"));
    EXPECT_TRUE(config.SetOption(0, "WARNINGS"));
    EXPECT_EQ(config.MinLevel(), llog::LEVEL_VERBOSE);
    EXPECT_FALSE(config.SetOption(2, "INFO"));
    EXPECT_EQ(config.MinLevel(), llog::LEVEL_VERBOSE);
    // VERBOSE comes last so that the loop leaves the level where the other tests need it.
    const std::pair<const char*, int> names[] = {{"INFO", 1}, {"WARNING", 2}, {"ERROR", 3}, {"VERBOSE", 0}};
    for (const auto& [name, level] : names) {
        EXPECT_TRUE(config.SetOption(0, name));
        EXPECT_EQ(config.MinLevel(), level) << name;
    }
}

TEST(LogLineTest, SitesBelowTheMinimumLevelBuildNothing) {
    auto& config = llog::LogConfig::Instance();
    config.SetOption(0, "WARNING");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    g_built = 0;
    // INFO and VERBOSE rank below WARNING, so their CountBuild calls must not run and g_built ends
    // at 1, from the WARNING line. The timer logs at INFO and stays silent too.
    LLOG(INFO) << CountBuild();
    LLOG(VERBOSE) << CountBuild();
    { vel::PerformanceTrackingObj timer("Hidden"); }
    LLOG(WARNING) << CountBuild();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    config.SetOption(0, "VERBOSE");
    EXPECT_EQ(g_built, 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find(" W LogLineTest.cpp:"), std::string::npos);
}

// The inner block destroys the timer before the capture is read. Its line is logged from within
// llog.h, so it names that header and not the place where the timer was made.
TEST(LogLineTest, ScopeTimerLine) {
    testing::internal::CaptureStdout();
    { vel::PerformanceTrackingObj timer("RebuildObject"); }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(
        out, std::regex(PrefixPattern() + "I llog\\.h:[0-9]+:  " + Literal("[RebuildObject] in [") + "[0-9]+ ms\\]\n")))
        << out;
}

TEST(LogLineTest, DayFileIsAppendedAndGetsEveryLevel) {
    const std::string dir = vel_testing::NewTempFolder();
    const std::string path = dir + "/day.log";
    {
        // The block closes this stream, so the old text is in the file before the logger opens it.
        std::ofstream old(path);
        old << "earlier run\n";
    }
    ASSERT_TRUE(llog::LogConfig::Instance().SetOption(1, path));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LLOG(INFO) << "to stdout";
    LLOG(ERROR) << "to stderr";
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Nothing closes the sink first, so each line must be in the file once its log statement ends.
    // out + err matches the file's order only because the INFO line is logged before the ERROR
    // line.
    const std::string text = vel_testing::ReadAll(path);
    EXPECT_EQ(text.rfind("earlier run\n", 0), 0u);
    EXPECT_EQ(text, "earlier run\n" + out + err);
    EXPECT_NE(out.find("to stdout"), std::string::npos);
    EXPECT_NE(err.find("to stderr"), std::string::npos);
}

TEST(LogLineTest, UnopenableFileIsReported) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(llog::LogSink::Instance().OpenFile("/nonexistent-dir/x/day.log"));
    // The report carries no time, pid or level prefix.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " open log file err........\n");
}

TEST(LogLineTest, DayLogFilePathAndDataDir) {
    vel_testing::UseUtc();
    const std::time_t when = 1772114587;  // 2026-02-26 UTC
    EXPECT_EQ(llog::DayLogFilePath("/data/Velmora/Studio", when), "/data/Velmora/Studio/log/2026_02_26.log");
    // A trailing slash on the folder is not doubled.
    EXPECT_EQ(llog::DayLogFilePath("/data/", when), "/data/log/2026_02_26.log");

    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(llog::LocalDataDir("Velmora", "Studio"), "/xdg/Velmora/Studio");
    setenv("XDG_DATA_HOME", "relative", 1);  // ignored: XDG base directories must be absolute
    setenv("HOME", "/home/u", 1);
    // An empty argument drops its path part together with the slash.
    EXPECT_EQ(llog::LocalDataDir("Velmora", ""), "/home/u/.local/share/Velmora");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(llog::LocalDataDir("", "App"), "/home/u/.local/share/App");
}

TEST(LogLineTest, LinesOfEightThreadsNeverInterleave) {
    const std::string path = vel_testing::NewTempFolder() + "/threads.log";
    ASSERT_TRUE(llog::LogSink::Instance().OpenFile(path));
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    // Long lines streamed in several pieces make tearing likely to show: a line not written as a
    // whole would miss the pattern below.
    const std::string filler(200, 'x');
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it; filler can be shared because the threads are
        // joined before it goes away.
        threads.emplace_back([t, &filler] {
            for (int i = 0; i < kLines; ++i) LLOG(INFO) << "thread " << t << " line " << i << " " << filler;
        });
    }
    for (auto& thread : threads) thread.join();
    const std::string out = testing::internal::GetCapturedStdout();

    // The tid is left open because the workers write these lines. The thread number is a single
    // digit, so kThreads can be at most 10.
    const std::regex line(
        "\\[[0-9]{2}-[0-9]{2} [0-9:]{8}\\.[0-9]{3}\\]  [0-9]+ [0-9]+ I LogLineTest\\.cpp:[0-9]+:  "
        "thread ([0-9]) line ([0-9]+) x{200}");
    for (const std::string& text : {vel_testing::ReadAll(path), out}) {
        std::istringstream in(text);
        std::string current;
        std::vector<int> next(kThreads, 0);
        int count = 0;
        while (std::getline(in, current)) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(current, match, line)) << current;
            const int t = std::stoi(match[1]);
            EXPECT_EQ(std::stoi(match[2]), next[t]++);  // each thread's lines keep their order
            ++count;
        }
        // The file and stdout must each hold all 8 * 400 = 3200 lines.
        EXPECT_EQ(count, kThreads * kLines);
    }
}

}  // namespace
