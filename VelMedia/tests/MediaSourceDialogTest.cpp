// The settings dialog launch as a host process without a Qt application meets it: the program in
// the installation folder, started with the clip's six arguments and waited for.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostedLibrary.h"
#include "TempDir.h"
#include "TestMedia.h"

namespace vel_testing {
namespace {

namespace fs = std::filesystem;

// An installation folder holding the stand-in under the dialog's name, a home folder, and the
// stand-in's record of each start.
struct Install {
    // Must stay the first member: the paths below are initialised from it, in order of
    // declaration.
    vel_testing::TempDir dir;
    std::string folder = dir.File("install");
    std::string home = dir.File("home");
    std::string record = dir.File("record.txt");

    // With `withProgram` false the installation folder exists but holds no dialog program.
    explicit Install(bool withProgram = true) {
        fs::create_directories(folder);
        fs::create_directories(home);
        if (withProgram) fs::copy_file(DIALOG_STANDIN, folder + "/ImporterDialog");
    }
    std::vector<std::string> Env(const std::string& answer = std::string()) const {
        std::vector<std::string> env = {"VELMORA_INSTALL_LOCATION=" + folder, "HOME=" + home,
                                        "STANDIN_RECORD=" + record};
        if (!answer.empty()) env.push_back("STANDIN_ANSWER=" + answer);
        return env;
    }
    // Each start's arguments.
    std::vector<std::vector<std::string>> Starts() const {
        std::vector<std::vector<std::string>> starts;
        std::ifstream in(record);
        std::string line;
        while (std::getline(in, line)) {
            // A start is recorded as a line with the argument count, then one line per argument
            // with a single delimiter character on each side. Stripping those keeps an empty
            // argument visible: a line of two characters gives "".
            const int count = std::stoi(line);
            std::vector<std::string> args;
            for (int i = 0; i < count && std::getline(in, line); ++i) args.push_back(line.substr(1, line.size() - 2));
            starts.push_back(args);
        }
        return starts;
    }
};

TEST(SettingsDialogLaunch, StartsTheProgramWithTheClipsSixArgumentsAndLeavesTheOptions) {
    Install install;
    const std::string merged = FixturePath("merged");
    const std::string photo = FixturePath("photo");
    int code = -1;
    const std::string out =
        RunHost(install.Env("{\"media_case\":\"dive_water\",\"steadylock\":false}"),
                {"open=" + merged, "dialog=1,7,1", "dialog=0,1,0", "open=" + photo, "dialog=1,2,0"}, &code);
    ASSERT_EQ(code, 0) << out;
    // The call reads the record and never writes it, whatever the dialog answered.
    EXPECT_NE(out.find("dialog options=1,7,1 available=1 video=1 model=0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("dialog options=0,1,0 available=1 video=1 model=0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("dialog options=1,2,0 available=1 video=0 model=0\n"), std::string::npos) << out;
    // The first argument is the word for the case, the third follows the first option (1, 0, 1
    // over the three calls), and the last is 1 for a clip and 0 for a photo. The third option, 1
    // in the first call and 0 in the others, leaves no trace.
    const std::vector<std::vector<std::string>> expected = {
        {"", "1", "1", merged, "arcx", "1"},  // case 7 has no word; the 4K camera's code 0 is "arcx"
        {"water_proof", "1", "0", merged, "arcx", "1"},
        {"dive_air", "1", "1", photo, "arcx", "0"},
    };
    // Comparing whole lists also checks that there were exactly three starts, in the order of the
    // calls.
    EXPECT_EQ(install.Starts(), expected);
}

// Three launches that cannot succeed: null options, a folder without the program, and a file that
// cannot be run. Exit code 0 each time shows that the host itself came through.
TEST(SettingsDialogLaunch, NoOptionsOrNoProgramStartsNothingAndReturns) {
    Install install;
    int code = -1;
    std::string out = RunHost(install.Env(), {"open=" + FixturePath("merged"), "dialog=null"}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("dialog null\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(install.record));

    Install empty(false);
    out = RunHost(empty.Env(), {"open=" + FixturePath("merged"), "dialog=1,0,0"}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("dialog options=1,0,0"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(empty.record));

    // A file of that name that is no program.
    Install notProgram(false);
    // A file created through a stream gets no execute permission, so starting it fails although a
    // file of the right name is there.
    std::ofstream(notProgram.folder + "/ImporterDialog") << "not a program\n";
    out = RunHost(notProgram.Env(), {"open=" + FixturePath("merged"), "dialog=1,0,0"}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("dialog options=1,0,0"), std::string::npos) << out;
}

TEST(SettingsDialogLaunch, WithoutTheSettingFindsTheProgramBesideTheLibrarysOwnFile) {
    Install install;
    const std::string library = install.folder + "/libVelMedia.so";
    fs::copy_file(LibraryPath(), library);
    // RunHost always passes LibraryPath(), which is not the copy, so the command is put together
    // here. `env -u` removes the installation setting in case the test's own environment has it.
    std::vector<std::string> argv = {"env",
                                     "-u",
                                     "VELMORA_INSTALL_LOCATION",
                                     "HOME=" + install.home,
                                     "STANDIN_RECORD=" + install.record,
                                     VELMEDIA_HOST,
                                     library,
                                     "open=" + FixturePath("merged"),
                                     "dialog=1,3,0"};
    int code = -1;
    const std::string out = vel_testing::RunProgram(argv, &code);
    ASSERT_EQ(code, 0) << out;
    // Case 3 gives "dive_water". A record at all proves that the program was found without the
    // setting.
    const std::vector<std::vector<std::string>> expected = {
        {"dive_water", "1", "1", FixturePath("merged"), "arcx", "1"}};
    EXPECT_EQ(install.Starts(), expected);
}

}  // namespace
}  // namespace vel_testing
