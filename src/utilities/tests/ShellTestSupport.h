// Shared pieces of the shell tests: log lines written while a test runs, ffprobe answers and
// generated camera files.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "footage/FootageGenerator.h"

namespace shell_testing {

// Log lines written between construction and lines(), read back from a log file of their own.
class LogCapture {
public:
    LogCapture();
    std::vector<std::string> lines() const;
    // Lines holding " E " level markers and the text.
    int count(const std::string& level, const std::string& text) const;

private:
    std::string path_;
    size_t start_ = 0;
};

// The output of a command line; empty when it fails.
std::string run(const std::string& command);
// ffprobe's stream or format value of a file ("stream=width", "format=duration").
std::string probe(const std::string& file, const std::string& entry);

// A short small clip or photo of a camera, written into `folder`; the file paths in stream order.
vel::testing::FootageConfig smallConfig(const std::string& camera, int width, int height);
std::vector<std::string> makeVideo(const vel::testing::FootageConfig& config, const std::string& folder);
std::vector<std::string> makePhoto(const vel::testing::FootageConfig& config, const std::string& folder);

// The per-test folder that main() made for the process.
std::string scratch(const std::string& name);

}  // namespace shell_testing
