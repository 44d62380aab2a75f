// The command-line entry writes a clip or photo into a folder and refuses bad arguments.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunProcess.h"
#include "TempDir.h"

namespace {

// The tool's exit status; -1 when a signal ended it.
int RunTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {VEL_MAKE_FOOTAGE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv);
    // The condition covers a timeout as well as a signal. Neither can then be mistaken for one of
    // the tool's own statuses 0, 1 and 2.
    return tool.signal != 0 || tool.timedOut ? -1 : tool.exitCode;
}

TEST(MakeFootageTool, WritesIntoTheFolder) {
    vel_testing::TempDir dir;
    const std::string out = dir.File("clips");
    // The lenses layout writes one file per lens, told apart by the 00 and 10 in their names.
    ASSERT_EQ(RunTool({"--out", out, "--size", "320x160", "--duration", "0.2", "--layout", "lenses", "--codec", "hevc",
                       "--trailer", "2"}),
              0);
    EXPECT_TRUE(std::filesystem::exists(out + "/VID_20260101_120000_00_001.velv"));
    EXPECT_TRUE(std::filesystem::exists(out + "/VID_20260101_120000_10_001.velv"));
    // The folder already exists from the first run, so this also shows that the tool adds to it.
    // Plain names give .jpg where camera names give .velp.
    ASSERT_EQ(RunTool({"--out", out, "--photo", "--size", "320x160", "--names", "plain", "--camera", "Velmora Dot"}),
              0);
    EXPECT_TRUE(std::filesystem::exists(out + "/IMG_20260101_120000_00_001.jpg"));
}

// A raw DNG beside the camera's photo, each written file on a line of its own.
TEST(MakeFootageTool, WritesARawDng) {
    vel_testing::TempDir dir;
    const std::string out = dir.File("raw");
    const vel_testing::ProcessResult tool = vel_testing::RunProcess(
        {VEL_MAKE_FOOTAGE, "--out", out, "--dng", "--camera", "Velmora Arc2", "--size", "320x160"});
    ASSERT_EQ(tool.exitCode, 0) << tool.describe();
    const std::string photo = out + "/IMG_20260101_120000_00_001.velp";
    const std::string dng = out + "/IMG_20260101_120000_00_001.dng";
    // The first "offset: " belongs to the camera photo's line, which is printed before the "dng
    // offset: " line, so the cut leaves just the two file names.
    EXPECT_EQ(tool.out.substr(0, tool.out.find("offset: ")), photo + "\n" + dng + "\n");
    EXPECT_NE(tool.out.find("\ndng offset: "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(photo));
    ASSERT_TRUE(std::filesystem::exists(dng));
    // A TIFF, little-endian.
    EXPECT_EQ(vel_testing::RunProcess({"head", "-c", "4", dng}).out, std::string("II*\0", 4));

    // Two lens files cannot make one raw photo: one line, nothing written.
    const vel_testing::ProcessResult refused =
        vel_testing::RunProcess({VEL_MAKE_FOOTAGE, "--out", dir.File("y"), "--dng", "--layout", "lenses"});
    // Each argument is good by itself, so the status is 1 and not 2, and the single line of output
    // shows that no usage text follows.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("y")));
}

TEST(MakeFootageTool, RefusesBadArguments) {
    vel_testing::TempDir dir;
    // One fault per entry: 322 is not a multiple of 4, for example, and "--layout" comes last
    // without a value.
    const std::vector<std::vector<std::string>> bad = {{"--size", "320"},  {"--size", "322x160"}, {"--trailer", "4"},
                                                       {"--codec", "vp9"}, {"--duration", "-1"},  {"--fps", "0"},
                                                       {"--layout"},       {"--unknown"}};
    EXPECT_EQ(RunTool({}), 2) << "no arguments";
    for (const std::vector<std::string>& arguments : bad) {
        // A valid --out goes first, so that a missing folder cannot be the reason for the status
        // 2.
        std::vector<std::string> all = {"--out", dir.File("x")};
        all.insert(all.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(RunTool(all), 2) << ::testing::PrintToString(arguments);
    }
    // The parser takes any camera name; an unknown one is refused only when the footage is to be
    // made, hence 1.
    EXPECT_EQ(RunTool({"--out", dir.File("x"), "--camera", "Velmora Nope"}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
}

}  // namespace
