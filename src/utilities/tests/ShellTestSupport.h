// Shared pieces of the shell tests: log lines written while a test runs, ffprobe answers and
// generated camera files.
#pragma once

#include <QString>
#include <map>
#include <string>
#include <vector>

#include "footage/FootageGenerator.h"

namespace vel_testing {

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

// What the program printed, both streams in the order written; empty when it fails.
std::string run(const std::vector<std::string>& argv);
// ffprobe's stream or format value of a file ("stream=width", "format=duration").
std::string probe(const std::string& file, const std::string& entry);

// A short small clip or photo of a camera, written into `folder`; the file paths in stream order.
vel_testing::FootageConfig smallConfig(const std::string& camera, int width, int height);
std::vector<std::string> makeVideo(const vel_testing::FootageConfig& config, const std::string& folder);
std::vector<std::string> makePhoto(const vel_testing::FootageConfig& config, const std::string& folder);

// The camera files the shell tests share, made once per process, by name: "4k", "pair00",
// "pair10", "lone10", "bullet", "kite", "kite3d", the Arc2 crop windows "arc2_*", "photo_arcx",
// "photo_unknown", "shell17" ... "shell24", "photo_arc", "photo_arc2", "photo_mica_s", "photo_kite",
// "text".
const std::map<std::string, std::string>& generatedFootage();

// vel::convertOffset of the text, -1 for none.
std::string converted(const std::string& offset, int code);
// The sample offset text of a camera and size, and the same with another lens type in the low
// byte of its lens code.
std::string offsetOf(const std::string& camera, int width, int height);
std::string offsetWithLensType(const std::string& camera, int width, int height, int lensType);
// The 3D offset of the "kite3d" file.
std::string kiteOffset3d();

// The per-test folder that main() made for the process.
std::string scratch(const std::string& name);

}  // namespace vel_testing
