/*
 * Exercises the log's two outputs, stdout and the debug hook, together with the assertion report
 * and the call stack text inside it. The fixture routes the hook into a list of strings that the
 * tests compare with captured stdout. Two exported helper functions raise the reports, so their
 * names can be looked for in the symbolised stack. The threshold and the hook are global to the
 * process, which is why each test that uses the fixture starts with an empty list and ends with
 * both set back.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Core/Assertion.h"
#include "Core/Log.h"
#include "Core/private/OryolStackWalker.h"
#include "TestUtil.h"

using namespace Oryol;

namespace {

// The hook is a plain function without a context argument, so the lines land in a variable at
// namespace scope. One entry stands for one call of the hook.
std::vector<std::string> debugLines;
void
collectDebug(const char* text) {
    debugLines.push_back(text);
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        debugLines.clear();
        Log::SetDebugOutputHook(&collectDebug);
    }
    void TearDown() override {
        Log::SetDebugOutputHook(nullptr);
        // Two tests raise the threshold; without this reset later tests would lose their messages.
        Log::SetLogLevel(Log::Level::Dbg);
    }
};

} // namespace

// exported (not static) so the symbolised call stack can name them
__attribute__((noinline)) void
oryolTestFailingCheck(int value) {
    o_assert(value == 42);
}
__attribute__((noinline)) void
oryolTestReportFromHere(const char* msg) {
    Log::AssertMsg("cond", msg, "file.cc", 12, "void fn(int)");
    asm volatile(""); // keep this frame (no tail call)
}

TEST_F(LogTest, ThresholdFiltersLevels) {
    Log::SetLogLevel(Log::Level::Warn);
    EXPECT_EQ(Log::GetLogLevel(), Log::Level::Warn);
    testing::internal::CaptureStdout();
    Log::Dbg("dbg %d\n", 1);
    Log::Info("info %d\n", 2);
    Log::Warn("warn %d\n", 3);
    Log::Error("error %d\n", 4);
    // Both outputs get the same text, but stdout joins the messages while the hook gets one call
    // for each.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warn 3\nerror 4\n");
    EXPECT_EQ(debugLines, (std::vector<std::string>{"warn 3\n", "error 4\n"}));
}

TEST_F(LogTest, ThresholdNoneSilencesMessagesButNotAssertions) {
    Log::SetLogLevel(Log::Level::None);
    testing::internal::CaptureStdout();
    Log::Error("never\n");
    oryolTestReportFromHere(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("never"), std::string::npos);
    // rfind with position 0 matches only at the very start, so this is a prefix test. On stdout
    // the report follows two newlines, while the hook's text begins directly with the stars.
    EXPECT_EQ(out.rfind("\n\n*** ORYOL ASSERT: cond\n", 0), 0u) << out;
    ASSERT_EQ(debugLines.size(), 1u);
}

TEST_F(LogTest, AssertionReportText) {
    testing::internal::CaptureStdout();
    oryolTestReportFromHere(nullptr);
    oryolTestReportFromHere("custom message");
    // The captured text is dropped; ending the capture only keeps the reports out of the test
    // output.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(debugLines.size(), 2u);
    const std::string head = "*** ORYOL ASSERT: cond\n  msg=none\n  file=file.cc\n  line=12\n  func=void fn(int)\n  callstack:\n";
    EXPECT_EQ(debugLines[0].substr(0, head.size()), head);
    // the call stack is symbolised and demangled
    EXPECT_NE(debugLines[0].find("oryolTestReportFromHere(char const*)"), std::string::npos) << debugLines[0];
    EXPECT_NE(debugLines[0].find("LogTest_AssertionReportText_Test::TestBody()"), std::string::npos) << debugLines[0];
    EXPECT_NE(debugLines[1].find("  msg=custom message\n"), std::string::npos);
    EXPECT_LE(debugLines[0].size(), 4095u);
}

TEST_F(LogTest, LongMessageIsWholeOnStdoutAndCutOnDebugChannel) {
    const std::string msg(5000, 'm');
    testing::internal::CaptureStdout();
    Log::Info("%s", msg.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), msg);
    ASSERT_EQ(debugLines.size(), 1u);
    // Of 5000 characters the hook gets the first 4095, and the last 905 reach stdout only.
    EXPECT_EQ(debugLines[0], msg.substr(0, 4095));
}

TEST_F(LogTest, NullLoggerIsIgnored) {
    const int before = Log::GetNumLoggers();
    Log::AddLogger(Ptr<Logger>());
    EXPECT_EQ(Log::GetNumLoggers(), before);
}

TEST_F(LogTest, StackWalkerCursorAndTruncation) {
    char buf[10];
    _priv::OryolStackWalker w(buf, sizeof(buf));
    w.OnOutput("abc\n");
    EXPECT_STREQ(buf, "abc\n");
    w.OnOutput("");
    EXPECT_STREQ(buf, "abc\n");
    w.OnOutput("defghijk\n");
    // With 10 bytes the text may grow to 8 characters. "abc\n" has taken 4, so 4 of the next line
    // fit, and the later "more" adds nothing.
    EXPECT_EQ(std::string(buf), "abc\ndefg"); // length - 2 characters
    w.OnOutput("more");
    EXPECT_EQ(std::string(buf), "abc\ndefg");

    char stack[4096];
    Log::WriteCallstack(stack, sizeof(stack));
    EXPECT_NE(std::string(stack).find("LogTest_StackWalkerCursorAndTruncation_Test::TestBody()"), std::string::npos);
    char tiny[16];
    Log::WriteCallstack(tiny, sizeof(tiny));
    // The same limit applies here: 16 bytes leave 14 characters.
    EXPECT_EQ(std::strlen(tiny), 14u);
}

TEST(LogDeathTest, FailedAssertionPrintsReportWithCallStackAndAborts) {
    // In this style the child process runs the test binary afresh up to the death statement,
    // instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The path and line number stay patterns, and the "(.*\n)*" parts let any other stack frames
    // stand between the two functions that must appear.
    const std::string expected =
        OryolTest::Quote("*** ORYOL ASSERT: value == 42\n  msg=none\n  file=") + ".*LogTest\\.cc\n" + "  line=[0-9]+\n" +
        OryolTest::Quote("  func=void oryolTestFailingCheck(int)\n  callstack:\n") + "(.*\n)*" +
        OryolTest::Quote("oryolTestFailingCheck(int)") + "(.*\n)*.*" +
        OryolTest::Quote("LogDeathTest_FailedAssertionPrintsReportWithCallStackAndAborts_Test::TestBody()");
    EXPECT_DEATH(
        {
            OryolTest::reportToStderr();
            oryolTestFailingCheck(7);
        },
        expected);
}
