// The export takes its threads and queues from the machine it runs in: under an affinity mask the
// test sets, and inside a control group with a CPU quota and a memory limit the test writes (where
// it may make one), the tool's budget line and the encoder's own record of its threads in the file
// follow those limits. Under an address-space limit the export finishes smaller or says that memory
// ran out, and leaves nothing beside its output.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"
#include "TestMedia.h"
#include "footage/FootageGenerator.h"

namespace {

constexpr int64_t kGiB = int64_t(1) << 30;
constexpr int kWidth = 512;
constexpr int kHeight = 256;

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

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.close();
    return !file.fail();
}

// The thread count x264 ran with, from the settings it writes into the stream ("... threads=N ...").
std::optional<int> EncoderThreadsInFile(const std::string& path) {
    const std::string bytes = ReadText(path);
    const size_t settings = bytes.find("x264 - core");
    if (settings == std::string::npos) return std::nullopt;
    const size_t at = bytes.find(" threads=", settings);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(bytes.c_str() + at + 9);
}

// x264's own count where it is left to choose: three threads for every two cores it may run on.
int AutomaticEncoderThreads(int cores) { return cores * 3 / 2; }

int AffinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

// The first `count` cores of this process's affinity mask, as taskset's list.
std::string FirstCores(int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        list += (list.empty() ? "" : ",") + std::to_string(cpu);
        --count;
    }
    return list;
}

class ContainerExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new vel_testing::TempDir();
        vel_testing::FootageConfig config;
        config.width = kWidth;
        config.height = kHeight;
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
    // The tool run by a shell that first runs `prefix` (which sees the shell's pid as $$).
    static vel_testing::ProcessResult ExportAfter(const std::string& prefix, const std::string& out) {
        std::vector<std::string> argv{"/bin/sh", "-c", prefix + " && exec \"$@\"", "sh"};
        const std::vector<std::string> args = ExportArgs(out);
        argv.insert(argv.end(), args.begin(), args.end());
        return vel_testing::RunProcess(argv);
    }

    static vel_testing::TempDir* dir_;
    static vel_testing::FootageResult clip_;
};
vel_testing::TempDir* ContainerExportTest::dir_ = nullptr;
vel_testing::FootageResult ContainerExportTest::clip_;

TEST_F(ContainerExportTest, UnderAnAffinityMaskTheToolAndTheEncoderTakeItsCores) {
    const int affinity = AffinityCores();
    ASSERT_GT(affinity, 0);
    const int cores = std::min(2, affinity);
    const std::string out = dir_->File("masked.mp4");
    const vel_testing::ProcessResult tool = ExportAfter("taskset -pc " + FirstCores(cores) + " $$ >/dev/null", out);
    ASSERT_TRUE(tool.ok()) << tool.describe();
    const std::optional<Budget> budget = BudgetLine(tool.out);
    ASSERT_TRUE(budget) << tool.out;
    EXPECT_EQ(budget->cores, cores);
    // Below 3840x1920 x264 chooses its count from the same mask.
    EXPECT_EQ(budget->encoderThreads, 0);
    EXPECT_EQ(EncoderThreadsInFile(out), AutomaticEncoderThreads(cores));
}

// Where this process sits in a mounted hierarchy: the folder of its group.
struct Hierarchy {
    std::filesystem::path group;
    bool unified = false;
};

std::vector<Hierarchy> OwnGroups() {
    struct Mount {
        std::string root, point;
        bool unified;
        std::vector<std::string> controllers;
    };
    std::vector<Mount> mounts;
    std::istringstream mountinfo(ReadText("/proc/self/mountinfo"));
    for (std::string line; std::getline(mountinfo, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        const auto dash = std::find(w.begin(), w.end(), "-");
        if (w.size() < 5 || dash == w.end() || w.end() - dash < 4) continue;
        if (dash[1] == "cgroup2") mounts.push_back({w[3], w[4], true, {}});
        if (dash[1] == "cgroup") {
            Mount m{w[3], w[4], false, {}};
            std::istringstream options(dash[3]);
            for (std::string o; std::getline(options, o, ',');) m.controllers.push_back(o);
            mounts.push_back(m);
        }
    }
    std::vector<Hierarchy> found;
    std::istringstream cgroup(ReadText("/proc/self/cgroup"));
    for (std::string line; std::getline(cgroup, line);) {
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const std::string path = line.substr(second + 1);
        for (const Mount& m : mounts) {
            const bool matches = m.unified ? line.rfind("0::", 0) == 0
                                           : std::any_of(m.controllers.begin(), m.controllers.end(),
                                                         [&](const std::string& c) {
                                                             return (c == "cpu" || c == "memory") &&
                                                                    controllers.find("," + c + ",") != std::string::npos;
                                                         });
            if (!matches || path.compare(0, m.root.size(), m.root) != 0) continue;
            const std::string relative = m.root == "/" ? path : path.substr(m.root.size());
            found.push_back({std::filesystem::path(m.point + relative).lexically_normal(), m.unified});
        }
    }
    return found;
}

bool HasWord(const std::string& text, const std::string& word) {
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        if (w == word) return true;
    }
    return false;
}

// A CPU quota and a memory limit for the tool, in groups the test makes and removes again. On
// cgroup v2 a group that holds processes cannot hand controllers to its children, so this process
// first moves into a leaf of its own; its group, then holding none, enables cpu and memory for the
// tool's group beside it. On v1 the tool's group is a child in the cpu and the memory hierarchy.
class LimitedGroups {
public:
    LimitedGroups(int64_t quotaMicros, int64_t periodMicros, int64_t memoryBytes) {
        const std::string name = "vel-export-test-" + std::to_string(::getpid());
        const std::vector<Hierarchy> groups = OwnGroups();
        const auto unified = std::find_if(groups.begin(), groups.end(), [](const Hierarchy& h) { return h.unified; });
        const bool v1 = std::count_if(groups.begin(), groups.end(), [](const Hierarchy& h) {
                            return !h.unified && (std::filesystem::exists(h.group / "cpu.cfs_quota_us") ||
                                                  std::filesystem::exists(h.group / "memory.limit_in_bytes"));
                        }) > 0;
        if (unified != groups.end() && HasWord(ReadText(unified->group / "cgroup.controllers"), "cpu") &&
            HasWord(ReadText(unified->group / "cgroup.controllers"), "memory")) {
            SetUpUnified(unified->group, name, quotaMicros, periodMicros, memoryBytes);
        } else if (v1) {
            SetUpLegacy(groups, name, quotaMicros, periodMicros, memoryBytes);
        } else {
            why_ = "neither cgroup v2 with the cpu and memory controllers nor v1's cpu and memory hierarchies";
        }
    }
    ~LimitedGroups() {
        for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
    }

    // Empty when the groups are in place, else why not.
    const std::string& why() const { return why_; }
    // Shell words that put the shell ($$) into the tool's groups.
    std::string join() const {
        std::string words = "true";
        for (const std::filesystem::path& procs : procs_) words += " && echo $$ > '" + procs.string() + "'";
        return words;
    }

private:
    bool Make(const std::filesystem::path& group) {
        std::error_code ec;
        if (!std::filesystem::create_directory(group, ec)) return false;
        undo_.push_back([group] {
            // Empty once its processes ended; the kernel may still be reaping the last.
            for (int tries = 0; tries < 1000 && ::rmdir(group.c_str()) != 0 && errno == EBUSY; ++tries) {
                std::this_thread::yield();
            }
        });
        return true;
    }

    void SetUpUnified(const std::filesystem::path& own, const std::string& name, int64_t quota, int64_t period,
                      int64_t memory) {
        const std::filesystem::path self = own / (name + "-self");
        const std::filesystem::path tool = own / name;
        const std::string controllers = ReadText(own / "cgroup.subtree_control");
        const bool enabled = HasWord(controllers, "cpu") && HasWord(controllers, "memory");
        if (!enabled) {
            if (!Make(self)) {
                why_ = "cannot make a group under " + own.string();
                return;
            }
            if (!WriteFile(self / "cgroup.procs", std::to_string(::getpid()))) {
                why_ = "cannot move this process into " + self.string();
                return;
            }
            undo_.push_back([own] { WriteFile(own / "cgroup.procs", std::to_string(::getpid())); });
            if (!WriteFile(own / "cgroup.subtree_control", "+cpu +memory")) {
                why_ = own.string() + " holds other processes, so it cannot hand cpu and memory to a group";
                return;
            }
            undo_.push_back([own] { WriteFile(own / "cgroup.subtree_control", "-cpu -memory"); });
        }
        if (!Make(tool)) {
            why_ = "cannot make a group under " + own.string();
            return;
        }
        if (!WriteFile(tool / "cpu.max", std::to_string(quota) + " " + std::to_string(period) + "\n") ||
            !WriteFile(tool / "memory.max", std::to_string(memory) + "\n")) {
            why_ = "cannot set the limits of " + tool.string();
            return;
        }
        procs_.push_back(tool / "cgroup.procs");
    }

    void SetUpLegacy(const std::vector<Hierarchy>& groups, const std::string& name, int64_t quota, int64_t period,
                     int64_t memory) {
        bool cpu = false, limited = false;
        for (const Hierarchy& h : groups) {
            if (h.unified) continue;
            const std::filesystem::path tool = h.group / name;
            const bool isCpu = std::filesystem::exists(h.group / "cpu.cfs_quota_us");
            const bool isMemory = std::filesystem::exists(h.group / "memory.limit_in_bytes");
            if ((!isCpu || cpu) && (!isMemory || limited)) continue;
            if (!Make(tool)) {
                why_ = "cannot make a group under " + h.group.string();
                return;
            }
            if (isCpu && !cpu) {
                if (!WriteFile(tool / "cpu.cfs_period_us", std::to_string(period)) ||
                    !WriteFile(tool / "cpu.cfs_quota_us", std::to_string(quota))) {
                    why_ = "cannot set the quota of " + tool.string();
                    return;
                }
                cpu = true;
            }
            if (isMemory && !limited) {
                if (!WriteFile(tool / "memory.limit_in_bytes", std::to_string(memory))) {
                    why_ = "cannot set the limit of " + tool.string();
                    return;
                }
                limited = true;
            }
            procs_.push_back(tool / "cgroup.procs");
        }
        if (!cpu || !limited) why_ = "the cpu or the memory hierarchy is missing";
    }

    std::string why_;
    std::vector<std::filesystem::path> procs_;
    std::vector<std::function<void()>> undo_;
};

TEST_F(ContainerExportTest, InAGroupWithAFourCoreQuotaAndAThreeGigabyteLimit) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a control group takes root";
    const LimitedGroups groups(400000, 100000, 3 * kGiB);
    if (!groups.why().empty()) GTEST_SKIP() << groups.why();

    const std::string out = dir_->File("contained.mp4");
    const vel_testing::ProcessResult tool = ExportAfter(groups.join(), out);
    ASSERT_TRUE(tool.ok()) << tool.describe();
    const std::optional<Budget> budget = BudgetLine(tool.out);
    ASSERT_TRUE(budget) << tool.out;
    const int affinity = AffinityCores();
    const int cores = std::min(4, affinity);
    EXPECT_EQ(budget->cores, cores);
    EXPECT_GT(budget->bytes, 0);
    EXPECT_LE(budget->bytes, 3 * kGiB);
    // x264 counts the affinity's cores: where the quota leaves fewer the tool sets the quota's count.
    EXPECT_EQ(budget->encoderThreads, affinity > 4 ? AutomaticEncoderThreads(4) : 0);
    EXPECT_EQ(EncoderThreadsInFile(out), AutomaticEncoderThreads(cores));
    EXPECT_NE(tool.out.find("finished"), std::string::npos) << tool.out;
}

// Under an address-space limit (the shell's ulimit -v sets RLIMIT_AS for the tool) the export
// finishes within it, or ends with one line that says memory ran out; either way nothing but a
// whole output is left in the folder.
TEST_F(ContainerExportTest, UnderAnAddressSpaceLimitTheExportFinishesOrSaysMemoryRanOut) {
#ifdef VEL_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes terabytes of address space";
#endif
    enum Outcome { kFinishes, kRunsOut, kEither };
    struct Case {
        int64_t limitMib;
        const char* size;
        Outcome outcome;
    };
    // 1200 MiB hold the small export (with glibc's arenas for every thread, 2.4 GiB did not), and
    // not its picture enlarged to 4096x2048. At 4000 MiB a 5760x2880 encode is near the edge:
    // x264 ran out of memory in a frame thread there and crashed when flushed.
    const Case cases[] = {{1200, "512x256", kFinishes}, {1200, "4096x2048", kRunsOut}, {4000, "5760x2880", kEither}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limitMib) + " MiB, " + c.size);
        const std::filesystem::path folder = dir_->File("limited-" + std::string(c.size));
        std::filesystem::create_directories(folder);
        const std::string out = (folder / "out.mp4").string();
        std::vector<std::string> argv{"/bin/sh", "-c", "ulimit -v " + std::to_string(c.limitMib * 1024) +
                                                           " && ulimit -c 0 && exec \"$@\"", "sh"};
        for (const std::string& arg : ExportArgs(out)) argv.push_back(arg);
        argv.insert(argv.end(), {"--size", c.size});
        const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            left.push_back(entry.path().filename().string());
        }
        if (c.outcome == kFinishes || (c.outcome == kEither && tool.ok())) {
            ASSERT_TRUE(tool.ok()) << tool.describe();
            EXPECT_EQ(left, std::vector<std::string>{"out.mp4"});
            EXPECT_TRUE(EncoderThreadsInFile(out)) << "not a whole encode";
            const auto video = vel_testing::Probe(out, "stream", "nb_frames", "v:0");
            ASSERT_EQ(video.size(), 1u);
            EXPECT_EQ(video[0].at("nb_frames"), std::to_string(clip_.frameCount));
        } else {
            EXPECT_EQ(tool.exitCode, 1) << tool.describe();
            EXPECT_EQ(std::count(tool.err.begin(), tool.err.end(), '\n'), 1) << tool.err;
            EXPECT_EQ(tool.err.rfind("vel_export: memory ran out", 0), 0u) << tool.err;
            EXPECT_EQ(left, std::vector<std::string>{});
        }
    }
}

}  // namespace
