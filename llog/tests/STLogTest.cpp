#include <gtest/gtest.h>

#include <regex>

#include "LogTestUtil.h"
#include "llog/llog.h"

using vel_testing::PrefixPattern;

namespace {

TEST(STLogTest, LevelsTagsAndRouting) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    STLOGV(nullptr, "v %d", 1);
    STLOGD("ffmpeg", "d %s", "two");
    STLOGI(nullptr, "i");
    STLOGW(nullptr, "w %.1f", 2.5);
    STLOGE("ffmpeg", "e");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string p = PrefixPattern();
    EXPECT_TRUE(std::regex_match(out, std::regex(p + "V vel:  v 1\n" + p + "D ffmpeg:  d two\n" + p + "I vel:  i\n")))
        << out;
    EXPECT_TRUE(std::regex_match(err, std::regex(p + "W vel:  w 2\\.5\n" + p + "E ffmpeg:  e\n"))) << err;
}

TEST(STLogTest, LongMessagesAreCutTo1023Bytes) {
    const std::string longText(2000, 'm');
    testing::internal::CaptureStdout();
    // The limit counts the whole line, prefix included, so fewer than 1023 of the 2000 letters
    // remain.
    STLOGI("t", "%s", longText.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.size(), 1023u);
    EXPECT_NE(out.back(), '\n');  // the cut line loses its newline
    EXPECT_TRUE(std::regex_match(out, std::regex(PrefixPattern() + "I t:  m+")));
}

TEST(STLogTest, SetupSendsLinesToTheFileOnce) {
    // In a forked child (the path is made before the fork): the set-up lasts for the rest of the
    // process.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Under the threadsafe style the child would run this body again from the top and log into a
    // second folder, leaving the parent's path without a file.
    const std::string path = vel_testing::NewTempFolder() + "/stlog.log";
    // The anchors span the child's whole stderr, so the pattern also shows that the STLOGE line
    // did not go there. The second setup call only prints the notice.
    EXPECT_EXIT(
        {
            STLog::Instance().setup(path.c_str());
            STLOGE(nullptr, "into file");
            STLog::Instance().setup(path.c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^log instance have inited\n$");
    EXPECT_TRUE(std::regex_match(vel_testing::ReadAll(path),
                                 std::regex("\\[[0-9 :.-]+\\]  [0-9]+ [0-9]+ E vel:  into file\n")));
}

TEST(STLogTest, SetupFailureKeepsTheConsole) {
    testing::internal::CaptureStderr();
    STLog::Instance().setup("/nonexistent-dir/x.log");
    STLOGW(nullptr, "still here");
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 tests for a prefix: the failure notice must come before the warning.
    EXPECT_EQ(err.rfind("STLog::setup(file=/nonexistent-dir/x.log) failed: No such file or directory\n", 0), 0u) << err;
    EXPECT_NE(err.find(" W vel:  still here\n"), std::string::npos);
}

}  // namespace
