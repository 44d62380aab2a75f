// Every tool and the studio answer --help and -h with their usage, before anything needs a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProcess.h"

namespace {

TEST(ToolHelpTest, EachProgramPrintsItsUsageAndExits0WithoutADisplay) {
    const struct {
        const char* name;
        const char* path;
    } programs[] = {{"vel_export", VEL_EXPORT_PATH},           {"vel_stitch_frame", VEL_STITCH_FRAME_PATH},
                    {"vel_calibrate", VEL_CALIBRATE_PATH},     {"vel_play", VEL_PLAY_PATH},
                    {"vel_import_host", VEL_IMPORT_HOST_PATH}, {"VelmoraStudio", STUDIO_PROGRAM}};
    vel_testing::ProcessOptions noDisplay;
    // Any attempt to open a display fails here.
    noDisplay.environment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"};
    noDisplay.deadline = std::chrono::seconds(60);
    for (const auto& program : programs) {
        // With other arguments around it too: the usage wins over what is missing or unknown.
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"some-file", "--help"}}) {
            std::vector<std::string> argv = {program.path};
            argv.insert(argv.end(), args.begin(), args.end());
            const vel_testing::ProcessResult run = vel_testing::RunProcess(argv, noDisplay);
            SCOPED_TRACE(run.describe());
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.out.rfind(std::string("usage: ") + program.name + " ", 0), 0u) << run.out;
            EXPECT_NE(run.out.find('\n'), std::string::npos);
            EXPECT_EQ(run.err, "");
        }
    }
}

}  // namespace
