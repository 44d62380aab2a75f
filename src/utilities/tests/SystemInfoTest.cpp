/*
 * Checks the system report that the program writes to its log, by running it under a log capture
 * and comparing the INFO texts. One test runs it on the real machine and can only check the order
 * and shape of the lines, plus the memory total against /proc/meminfo. The other builds small sys
 * and proc trees in a temporary folder, points SystemTool at them and compares the complete block,
 * apart from the operating system line.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <fstream>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "TempDir.h"
#include "utilities/helpers.h"
#include "utilities/system.h"

namespace {

// The texts of the INFO lines written while `call` runs, without their prefixes.
template <typename F>
std::vector<std::string> infoLines(F&& call) {
    // The capture has to exist before the call, since it returns only what is logged after its
    // construction.
    vel_testing::LogCapture log;
    call();
    static const QRegularExpression line("^.*? I \\S+:\\d+:  (.*)$");
    std::vector<std::string> texts;
    for (const std::string& logged : log.lines()) {
        const QRegularExpressionMatch match = line.match(QString::fromStdString(logged));
        if (match.hasMatch()) texts.push_back(match.captured(1).toStdString());
    }
    return texts;
}

// Index of the first line that begins with `start`, or lines.size() when there is none, so a
// result has to be compared with the size before it is used as an index.
size_t indexOf(const std::vector<std::string>& lines, const std::string& start) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(start, 0) == 0) return i;
    }
    return lines.size();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// Reads name, number and unit as triples and turns kB into MiB, 0 for a key not found. Reading
// stops soon after the first entry without a unit, so it suits keys near the top such as MemTotal.
unsigned long long meminfoMiB(const std::string& key) {
    std::ifstream in("/proc/meminfo");
    std::string name;
    unsigned long long kib = 0;
    std::string unit;
    while (in >> name >> kib >> unit) {
        if (name == key + ":") return kib >> 10;
    }
    return 0;
}

TEST(SystemInfoTest, TheStartUpBlockNamesTheBuildAndThisMachineInOrder) {
    const std::vector<std::string> lines = infoLines([] { studio::util::Helpers::logSystemInfo(); });
    const std::string all = joined(lines);
    const char* order[] = {"Velmora Studio, Commit: ", "Qt Version: " QT_VERSION_STR,
                           "Build at: ", "Installation Location: ", "Available Video Adapters:"};
    // Each start must be found, and no earlier than the one before it; other lines may stand
    // between them.
    size_t previous = 0;
    for (const char* start : order) {
        const size_t at = indexOf(lines, start);
        ASSERT_LT(at, lines.size()) << start << "\n" << all;
        EXPECT_GE(at, previous) << start;
        previous = at;
    }
    EXPECT_TRUE(QRegularExpression("^Velmora Studio, Commit: [0-9a-f]{40}, Version: 3\\.2\\.2$")
                    .match(QString::fromStdString(lines[indexOf(lines, "Velmora Studio")]))
                    .hasMatch())
        << all;
    // Only llvmpipe here: the adapter list is empty and the OS line follows at once.
    const size_t adapters = indexOf(lines, "Available Video Adapters:");
    ASSERT_LT(adapters + 1, lines.size()) << all;
    EXPECT_TRUE(QRegularExpression(" Version: \\d+\\.\\d+ Build \\d+ \\(revision: \\d+; 64bit\\)$")
                    .match(QString::fromStdString(lines[adapters + 1]))
                    .hasMatch())
        << all;
    const size_t name = indexOf(lines, "CPU Name: ");
    const size_t speed = indexOf(lines, "CPU Speed: ");
    const size_t memory = indexOf(lines, "Physical Memory: ");
    // One line, the operating system's, stands between the adapter heading and the processor.
    EXPECT_EQ(name, adapters + 2) << all;
    EXPECT_EQ(speed, name + 1) << all;
    EXPECT_TRUE(QRegularExpression("^CPU Speed: \\d+MHz$").match(QString::fromStdString(lines[speed])).hasMatch());
    ASSERT_EQ(memory, speed + 1) << all;
    unsigned long long total = 0, free = 0;
    // The result counts only the two numbers, so text after the second one is not verified by it.
    // The trailing space is checked separately below.
    ASSERT_EQ(std::sscanf(lines[memory].c_str(), "Physical Memory: %lluMB Total %lluMB Free ", &total, &free), 2);
    EXPECT_EQ(lines[memory].back(), ' ');
    // Allows one MiB for a difference in rounding.
    EXPECT_NEAR(double(total), double(meminfoMiB("MemTotal")), 1.0);
    EXPECT_LE(free, total);
}

// Creates the parent folders first, because an ofstream does not: section() with 0 and -2 drops
// the last part, so "/r/proc/cpuinfo" gives "/r/proc".
void writeFile(const std::string& path, const std::string& text) {
    QDir().mkpath(QString::fromStdString(path).section('/', 0, -2));
    std::ofstream(path) << text;
}

TEST(SystemInfoTest, MadeUpMachinesGiveTheirAdaptersOutputsProcessorAndMemory) {
    // 2999.6 is reported rounded, as 3000MHz.
    const std::string cpuinfo = "processor\t: 0\nmodel name\t: Made-up CPU @ 3.00GHz\ncpu MHz\t\t: 2999.6\n";
    // 16384000 kB / 1024 = 16000MB. The free figure comes from MemAvailable, 8192000 / 1024 =
    // 8000MB, and not from the much smaller MemFree.
    const std::string meminfo = "MemTotal:       16384000 kB\nMemFree:  1000 kB\nMemAvailable:    8192000 kB\n";
    struct Row {
        const char* label;
        const char* renderer;
        std::vector<QRect> outputs;
        // card folder -> vendor, device, vram, gtt ("" leaves the file out)
        std::vector<std::vector<std::string>> cards;
        std::string cpuinfo;
        std::string meminfo;
        std::vector<std::string> expected;
    };
    // With llvmpipe as renderer there is no adapter 1 and its output is left out, yet the PCI card
    // is still numbered 2; the connector folder "card0-HDMI-A-1" is not taken for a card. In the
    // second row the renderer is adapter 1 and carries the outputs, card0 is not listed, and card1
    // follows as adapter 2 with its memory in bytes. Missing memory files read as 0, while a
    // missing cpu MHz entry or meminfo file drops its whole line.
    const std::vector<Row> rows = {
        {"software renderer first",
         "llvmpipe (LLVM 15.0.6, 256 bits)",
         {QRect(0, 0, 640, 480)},
         {{"card0", "0x10de", "0x1b80", "", ""}, {"card0-HDMI-A-1", "", "", "", ""}},
         cpuinfo,
         meminfo,
         {"Available Video Adapters:", "\tAdapter 2 name: PCI device 10de:1b80", "\t  Dedicated VRAM: 0",
          "\t  Shared VRAM: 0", "CPU Name: Made-up CPU @ 3.00GHz", "CPU Speed: 3000MHz",
          "Physical Memory: 16000MB Total 8000MB Free "}},
        {"adapter with two outputs",
         "Made-up GPU 580",
         {QRect(0, 0, 1920, 1080), QRect(1920, -200, 2560, 1440)},
         {{"card1", "0x1002", "0x67df", "8589934592", "4294967296"}, {"card0", "0x8086", "0x3e92", "", ""}},
         cpuinfo,
         meminfo,
         {"Available Video Adapters:", "\tAdapter 1 name: Made-up GPU 580", "\t  Dedicated VRAM: 0",
          "\t  Shared VRAM: 0", "\t  output 1: pos = { 0,0 }, size = { 1920,1080}",
          "\t  output 2: pos = { 1920,-200 }, size = { 2560,1440}", "\tAdapter 2 name: PCI device 1002:67df",
          "\t  Dedicated VRAM: 8589934592", "\t  Shared VRAM: 4294967296", "CPU Name: Made-up CPU @ 3.00GHz",
          "CPU Speed: 3000MHz", "Physical Memory: 16000MB Total 8000MB Free "}},
        {"no cpu MHz",
         "",
         {},
         {},
         "model name\t: Made-up CPU\n",
         meminfo,
         {"Available Video Adapters:", "CPU Name: Made-up CPU", "Physical Memory: 16000MB Total 8000MB Free "}},
        {"no meminfo",
         "",
         {},
         {},
         cpuinfo,
         "",
         {"Available Video Adapters:", "CPU Name: Made-up CPU @ 3.00GHz", "CPU Speed: 3000MHz"}},
    };
    for (const Row& row : rows) {
        vel_testing::TempDir root;
        studio::SystemTool::Sources sources;
        sources.sysRoot = QString::fromStdString(root.File("sys"));
        sources.procRoot = QString::fromStdString(root.File("proc"));
        sources.renderer = row.renderer;
        sources.outputs = row.outputs;
        for (const auto& card : row.cards) {
            const std::string folder = root.File("sys/class/drm/" + card[0]);
            QDir().mkpath(QString::fromStdString(folder));
            const char* files[] = {"vendor", "device", "mem_info_vram_total", "mem_info_gtt_total"};
            for (int i = 0; i < 4; ++i) {
                // Column 0 is the folder name, so the file contents start at column 1.
                if (!card[i + 1].empty()) writeFile(folder + "/device/" + files[i], card[i + 1] + "\n");
            }
        }
        writeFile(root.File("proc/cpuinfo"), row.cpuinfo);
        if (!row.meminfo.empty()) writeFile(root.File("proc/meminfo"), row.meminfo);

        std::vector<std::string> lines = infoLines([&] { studio::SystemTool(sources).logAll(); });
        // The operating system's line is this machine's own.
        const size_t os = indexOf(lines, QSysInfo::prettyProductName().toStdString() + " Version: ");
        // Must stop here when the line is missing, as erasing at the end position is undefined.
        ASSERT_LT(os, lines.size()) << row.label << "\n" << joined(lines);
        lines.erase(lines.begin() + long(os));
        EXPECT_EQ(joined(lines), joined(row.expected)) << row.label;
    }
}

}  // namespace
