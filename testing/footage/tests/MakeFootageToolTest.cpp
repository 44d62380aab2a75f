// The command-line entry writes a clip or photo into a folder and refuses bad arguments.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"

namespace {

int RunTool(const std::string& arguments) {
  const std::string command = std::string(VEL_MAKE_FOOTAGE) + " " + arguments + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MakeFootageTool, WritesIntoTheFolder) {
  vel_testing::TempDir dir;
  const std::string out = dir.File("clips");
  ASSERT_EQ(RunTool("--out '" + out + "' --size 320x160 --duration 0.2 --layout lenses --codec hevc --trailer 2"), 0);
  EXPECT_TRUE(std::filesystem::exists(out + "/VID_20260101_120000_00_001.velv"));
  EXPECT_TRUE(std::filesystem::exists(out + "/VID_20260101_120000_10_001.velv"));
  ASSERT_EQ(RunTool("--out '" + out + "' --photo --size 320x160 --names plain --camera 'Velmora Dot'"), 0);
  EXPECT_TRUE(std::filesystem::exists(out + "/IMG_20260101_120000_00_001.jpg"));
}

TEST(MakeFootageTool, RefusesBadArguments) {
  vel_testing::TempDir dir;
  const std::string out = "--out '" + dir.File("x") + "' ";
  for (const char* bad : {"", "--size 320", "--size 322x160", "--trailer 4", "--codec vp9", "--duration -1",
                          "--fps 0", "--layout", "--unknown"}) {
    EXPECT_EQ(RunTool((std::string(bad).empty() ? std::string() : out) + bad), 2) << bad;
  }
  EXPECT_EQ(RunTool(out + "--camera 'Velmora Nope'"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
}

}  // namespace
