/*
 * Runs the player as a separate process and judges it by its exit code and the text it prints. The
 * playing tests look for report and notification lines in the output, while the bad-input test
 * reads standard error through ErrorsOf.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestMedia.h"

namespace {

using vel_testing::RunProgram;
using vel_testing::TestMedia;
using vel_testing::TestMediaPath;

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    // The search resumes after the whole match, so matches never overlap ("aa" is found once in
    // "aaa"), and `what` must not be empty or the search would stay in place.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Standard error only; `args` are separated by spaces.
std::string ErrorsOf(const std::string& args, int* code) {
    const vel_testing::ProcessResult tool = vel_testing::RunProcess(vel_testing::CommandLine(VEL_PLAY_PATH, args));
    *code = tool.exitCode;
    return tool.err;
}

TEST(VelPlayTest, PlaysFromTheSeekTimeToTheEndAndListsTheNotifications) {
    int code = -1;
    const std::string out =
        RunProgram({VEL_PLAY_PATH, TestMediaPath(TestMedia::kCoded30), "--seek", "4500", "--rate", "1.0"}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_GE(CountOf(out, "fps "), 1u) << out;
    EXPECT_NE(out.find("av_offset_ms "), std::string::npos) << out;
    EXPECT_EQ(CountOf(out, "notify PREPARE value 0 extra 0"), 1u) << out;
    EXPECT_EQ(CountOf(out, "notify COMPLETE value 0 extra 0"), 1u) << out;
}

TEST(VelPlayTest, LoopsUntilTheTimeIsUp) {
    int code = -1;
    const std::string out = RunProgram(
        {VEL_PLAY_PATH, TestMediaPath(TestMedia::kCoded30), "--seek", "5500", "--loop", "--seconds", "1.5"}, &code);
    EXPECT_EQ(code, 0) << out;
    // Lower bounds only: how many passes fit into the 1.5 seconds is left open.
    EXPECT_GE(CountOf(out, "notify COMPLETE"), 1u) << out;
    EXPECT_GE(CountOf(out, "notify SEEK value 0"), 1u) << out;
}

TEST(VelPlayTest, BadInputGivesOneLineAndExitCode1) {
    const std::string notMedia = vel_testing::WriteCacheFile("vel_play_not_media.mp4", "no media here");
    const std::string media = TestMediaPath(TestMedia::kCoded30);
    const std::vector<std::string> cases = {
        "", media + " --bogus", media + " --rate 0", media + " --rate -2", "/no/such/file.mp4", notMedia,
    };
    // The empty entry stands for a run without arguments.
    for (const auto& args : cases) {
        SCOPED_TRACE(args);
        int code = -1;
        const std::string err = ErrorsOf(args, &code);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(CountOf(err, "\n"), 1u) << err;
        // rfind with position 0 can match only at the very start, so this is a starts-with test.
        EXPECT_EQ(err.rfind("vel_play: ", 0), 0u) << err;
    }
}

}  // namespace
