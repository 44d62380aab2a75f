// The export takes its threads and queues from the machine it runs in: the tool's budget line is
// the budget this process reads, and inside a control group with a CPU quota and a memory limit
// (where this machine lets a test make one) it is that group's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"
#include "footage/FootageGenerator.h"
#include "knife/MachineBudget.h"

namespace {

constexpr int64_t kGiB = int64_t(1) << 30;

struct Budget {
    int cores = -1;
    long long bytes = -1;
    int encoderThreads = -1;
    int queue = -1;
};

std::optional<Budget> BudgetLine(const std::string& printed) {
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        Budget b;
        if (std::sscanf(line.c_str(), "budget %d cores %lld bytes encoder-threads %d queue %d", &b.cores, &b.bytes,
                        &b.encoderThreads, &b.queue) == 4) {
            return b;
        }
    }
    return std::nullopt;
}

class ContainerExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new vel_testing::TempDir();
        vel_testing::FootageConfig config;
        config.width = 512;
        config.height = 256;
        config.duration = 1.0;
        std::string error;
        ASSERT_TRUE(vel_testing::FootageGenerator(config).MakeVideo(dir_->File(""), &clip_, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    static std::vector<std::string> ExportArgs(const std::string& out) {
        return {VEL_EXPORT_PATH, clip_.files[0], "--out", out, "--no-stabilize"};
    }

    static vel_testing::TempDir* dir_;
    static vel_testing::FootageResult clip_;
};
vel_testing::TempDir* ContainerExportTest::dir_ = nullptr;
vel_testing::FootageResult ContainerExportTest::clip_;

TEST_F(ContainerExportTest, TheExportTakesTheBudgetOfItsMachine) {
    const std::string out = dir_->File("here.mp4");
    const vel_testing::ProcessResult tool = vel_testing::RunProcess(ExportArgs(out));
    ASSERT_TRUE(tool.ok()) << tool.describe();
    const std::optional<Budget> budget = BudgetLine(tool.out);
    ASSERT_TRUE(budget) << tool.out;
    const knife::MachineBudget machine = knife::MachineBudget::Current();
    EXPECT_EQ(budget->cores, machine.Cores());
    EXPECT_EQ(budget->encoderThreads, machine.EncoderThreads(512, 256));
    EXPECT_EQ(budget->queue, machine.ExportQueueLength(512, 256));
    EXPECT_TRUE(std::filesystem::exists(out));
}

// The folder of this process's cgroup v2 group, when the unified hierarchy is mounted.
std::optional<std::filesystem::path> UnifiedGroup() {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string point;
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        const auto dash = std::find(w.begin(), w.end(), "-");
        if (w.size() > 4 && dash != w.end() && dash + 1 != w.end() && dash[1] == "cgroup2" && w[3] == "/") {
            point = w[4];
            break;
        }
    }
    if (point.empty()) return std::nullopt;
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        if (line.rfind("0::", 0) == 0) return std::filesystem::path(point + line.substr(3));
    }
    return std::nullopt;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.close();
    return !file.fail();
}

// A group of its own under this process's, which the test removes again.
class ScratchGroup {
public:
    explicit ScratchGroup(const std::filesystem::path& parent)
        : path_(parent / ("vel-export-test-" + std::to_string(::getpid()))) {
        std::error_code ec;
        made_ = std::filesystem::create_directory(path_, ec);
    }
    ~ScratchGroup() {
        // Empty once its processes ended; the kernel may still be reaping the last.
        for (int tries = 0; made_ && tries < 1000 && ::rmdir(path_.c_str()) != 0 && errno == EBUSY; ++tries) {
            std::this_thread::yield();
        }
    }
    bool made() const { return made_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool made_ = false;
};

TEST_F(ContainerExportTest, InAGroupWithAFourCoreQuotaAndAThreeGigabyteLimit) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a control group takes root";
    const std::optional<std::filesystem::path> parent = UnifiedGroup();
    if (!parent) GTEST_SKIP() << "cgroup v2 is not mounted";
    std::ifstream delegated(*parent / "cgroup.subtree_control");
    std::string controllers((std::istreambuf_iterator<char>(delegated)), std::istreambuf_iterator<char>());
    const auto has = [&](const std::string& c) {
        std::istringstream words(controllers);
        for (std::string w; words >> w;) {
            if (w == c) return true;
        }
        return false;
    };
    if (!has("cpu") || !has("memory")) {
        GTEST_SKIP() << parent->string() << " does not hand the cpu and memory controllers to its groups";
    }
    const ScratchGroup group(*parent);
    if (!group.made()) GTEST_SKIP() << "cannot make a group under " << parent->string();
    ASSERT_TRUE(WriteFile(group.path() / "cpu.max", "400000 100000\n"));
    ASSERT_TRUE(WriteFile(group.path() / "memory.max", std::to_string(3 * kGiB) + "\n"));

    // The shell joins the group, then becomes the tool.
    const std::string out = dir_->File("contained.mp4");
    std::vector<std::string> argv{"/bin/sh", "-c", "echo $$ > \"$0\" && exec \"$@\"",
                                  (group.path() / "cgroup.procs").string()};
    const std::vector<std::string> args = ExportArgs(out);
    argv.insert(argv.end(), args.begin(), args.end());
    const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv);
    ASSERT_TRUE(tool.ok()) << tool.describe();
    const std::optional<Budget> budget = BudgetLine(tool.out);
    ASSERT_TRUE(budget) << tool.out;
    const int affinity = knife::UsableCores();
    EXPECT_EQ(budget->cores, std::min(4, affinity));
    EXPECT_GT(budget->bytes, 0);
    EXPECT_LE(budget->bytes, 3 * kGiB);
    // x264 counts the affinity's cores: the quota's count is set for it.
    EXPECT_EQ(budget->encoderThreads, affinity > 4 ? 6 : 0);
    EXPECT_EQ(budget->queue, knife::MachineBudget(std::min(4, affinity), budget->bytes).ExportQueueLength(512, 256));
    EXPECT_NE(tool.out.find("finished"), std::string::npos) << tool.out;
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
