/*
 * Checks how FFmpeg's log calls come out through the toolbox. Each fixture test runs code while
 * stdout and stderr are captured, then counts the printed lines and looks for the level letter and
 * the "ffmpeg:" tag. The log level outlasts a single test, so the fixture sets it to 4 before and
 * after each one. A separate test checks the text given for error codes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "av_toolbox/ffmpeg_util.h"

namespace {

using testing::HasSubstr;

struct Captured {
    std::string out;
    std::string err;
};

// Redirects both streams before body runs and ends the redirection when it reads them. GoogleTest
// allows one capture per stream at a time, so calls must not be nested.
template <typename F>
Captured Capture(F&& body) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    body();
    Captured c;
    c.out = testing::internal::GetCapturedStdout();
    c.err = testing::internal::GetCapturedStderr();
    return c;
}

// The search resumes one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// An object with an AVClass, as FFmpeg passes to its log calls.
const char* ItemName(void*) { return "probe"; }
AVClass MakeProbeClass() {
    AVClass cls{};
    cls.class_name = "probe";
    cls.item_name = &ItemName;
    cls.version = LIBAVUTIL_VERSION_INT;
    return cls;
}
const AVClass kProbeClass = MakeProbeClass();
// av_log reads the start of the object as a pointer to its AVClass, so cls must stay the first
// member.
struct Probe {
    const AVClass* cls = &kProbeClass;
};

class FFmpegLogTest : public testing::Test {
protected:
    void SetUp() override {
        vel::InitFFmpeg();
        vel::SetFFmpegLogLevel(4);
    }
    void TearDown() override { vel::SetFFmpegLogLevel(4); }
};

TEST_F(FFmpegLogTest, DefaultLevelPassesWarningsAndErrorsOnce) {
    Probe probe;
    auto c = Capture([&] {
        av_log(&probe, AV_LOG_INFO, "info-line\n");
        av_log(&probe, AV_LOG_WARNING, "warn-line %d\n", 7);
        av_log(&probe, AV_LOG_ERROR, "error-line\n");
        av_log(nullptr, AV_LOG_FATAL, "fatal-line\n");
    });
    // Info lines go to stdout and warnings to stderr, so both are searched to show that the line
    // was dropped.
    EXPECT_EQ(Count(c.out + c.err, "info-line"), 0);
    EXPECT_EQ(Count(c.err, "warn-line 7"), 1);
    EXPECT_EQ(Count(c.err, "error-line"), 1);
    EXPECT_EQ(Count(c.err, "fatal-line"), 1);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "probe @ %p warn-line", static_cast<void*>(&probe));
    EXPECT_THAT(c.err, HasSubstr(std::string(" W ffmpeg:  ") + prefix));
    EXPECT_THAT(c.err, HasSubstr(" E ffmpeg:  null @ "));
}

TEST_F(FFmpegLogTest, LevelTable) {
    struct Case {
        int toolboxLevel;
        int ffmpegLevel;
        bool printed;
        const char* letter;
    };
    // FFmpeg's numbers grow with detail and the toolbox's with severity. Level 1 therefore lets
    // AV_LOG_DEBUG (48) through and stops AV_LOG_TRACE (56). Fatal lines share the letter E with
    // errors.
    const Case cases[] = {
        {0, AV_LOG_TRACE, true, " D "},   {1, AV_LOG_TRACE, false, ""},   {1, AV_LOG_DEBUG, true, " D "},
        {2, AV_LOG_VERBOSE, true, " V "}, {3, AV_LOG_VERBOSE, false, ""}, {3, AV_LOG_INFO, true, " I "},
        {5, AV_LOG_WARNING, false, ""},   {5, AV_LOG_ERROR, true, " E "}, {5, AV_LOG_FATAL, true, " E "},
    };
    for (const Case& k : cases) {
        // Set outside the capture, because setting the level logs a line of its own.
        vel::SetFFmpegLogLevel(k.toolboxLevel);
        auto c = Capture([&] { av_log(nullptr, k.ffmpegLevel, "table-line\n"); });
        const std::string all = c.out + c.err;
        EXPECT_EQ(Count(all, "table-line"), k.printed ? 1 : 0) << k.toolboxLevel << " " << k.ffmpegLevel;
        if (k.printed) {
            EXPECT_THAT(all, HasSubstr(std::string(k.letter) + "ffmpeg:  null @ "));
        }
    }
}

TEST_F(FFmpegLogTest, UnknownLevelWarnsThenPrintsAtInfo) {
    // 20 lies between AV_LOG_ERROR (16) and AV_LOG_WARNING (24) and matches no named level. It
    // still passes at level 4, where a real info line is dropped.
    auto c = Capture([] { av_log(nullptr, 20, "odd-line\n"); });
    EXPECT_THAT(c.err, HasSubstr("W ffmpeg:  unknown ffmpeg log level: 20"));
    EXPECT_EQ(Count(c.out, "odd-line"), 1);
    EXPECT_THAT(c.out, HasSubstr(" I ffmpeg:  null @ "));
}

TEST_F(FFmpegLogTest, SettingTheLevelLogsItsNameAndRefusesUnknownValues) {
    auto c = Capture([] { vel::SetFFmpegLogLevel(1); });
    EXPECT_THAT(c.out, HasSubstr("set ffmpeg lovel: DEBUG"));
    c = Capture([] { vel::SetFFmpegLogLevel(9); });
    // The refused 9 leaves the level at the 1 set just before.
    EXPECT_EQ(vel::GetFFmpegLogLevel(), 1);
    EXPECT_THAT(c.err, HasSubstr("out of range"));
}

TEST(AVErrorStringTest, GivesFFmpegsText) {
    EXPECT_EQ(vel::AVErrorString(AVERROR_EOF), "End of file");
    EXPECT_EQ(vel::AVErrorString(AVERROR(EAGAIN)), "Resource temporarily unavailable");
    EXPECT_LE(vel::AVErrorString(-123456).size(), 63u);
}

}  // namespace
