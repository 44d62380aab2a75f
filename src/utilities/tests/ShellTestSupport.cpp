#include "ShellTestSupport.h"

#include <QDir>
#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "llog/llog.h"

namespace shell_testing {

namespace {

std::string logPath() { return QDir::tempPath().toStdString() + "/studio_shell_tests_" + std::to_string(getpid()) + ".log"; }

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

LogCapture::LogCapture() : path_(logPath()) {
    static bool opened = llog::LogSink::Instance().OpenFile(path_);
    (void)opened;
    start_ = readAll(path_).size();
}

std::vector<std::string> LogCapture::lines() const {
    std::istringstream text(readAll(path_).substr(start_));
    std::vector<std::string> out;
    for (std::string line; std::getline(text, line);) out.push_back(line);
    return out;
}

int LogCapture::count(const std::string& level, const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines()) {
        if (line.find(" " + level + " ") != std::string::npos && line.find(text) != std::string::npos) ++n;
    }
    return n;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    if (pclose(pipe) != 0) return std::string();
    return out;
}

std::string probe(const std::string& file, const std::string& entry) {
    const bool format = entry.rfind("format=", 0) == 0;
    std::string out = run("ffprobe -v error " + std::string(format ? "" : "-select_streams v:0 ") + "-show_entries " +
                          entry + " -of default=noprint_wrappers=1:nokey=1 '" + file + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

vel::testing::FootageConfig smallConfig(const std::string& camera, int width, int height) {
    vel::testing::FootageConfig config;
    config.camera = camera;
    config.width = width;
    config.height = height;
    config.fps = 30;
    config.duration = 0.5;
    config.audio = false;
    config.jpegQuality = 85;
    return config;
}

std::vector<std::string> makeVideo(const vel::testing::FootageConfig& config, const std::string& folder) {
    vel::testing::FootageGenerator generator(config);
    vel::testing::FootageResult result;
    std::string error;
    EXPECT_TRUE(generator.MakeVideo(folder, &result, &error)) << error;
    return result.files;
}

std::vector<std::string> makePhoto(const vel::testing::FootageConfig& config, const std::string& folder) {
    vel::testing::FootageGenerator generator(config);
    vel::testing::FootageResult result;
    std::string error;
    EXPECT_TRUE(generator.MakePhoto(folder, &result, &error)) << error;
    return result.files;
}

std::string scratch(const std::string& name) {
    const QString folder = QDir::tempPath() + "/studio_shell_tests_" + QString::number(getpid()) + "/" +
                           QString::fromStdString(name);
    QDir().mkpath(folder);
    return folder.toStdString();
}

}  // namespace shell_testing
