#include "InputCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vel_testing {

std::string UnreadableFile(const std::string& path) {
    errno = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return {};
    }
    return "cannot read " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
}

std::string OtherLensFile(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        const size_t bar = name.find('_', start);
        pieces.push_back(name.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (pieces.size() < 5) return {};
    std::string& marker = pieces[pieces.size() - 2];
    if (marker == "00") {
        marker = "10";
    } else if (marker == "10") {
        marker = "00";
    } else {
        return {};
    }
    std::string other = pieces[0];
    for (size_t i = 1; i < pieces.size(); ++i) other += "_" + pieces[i];
    return (file.parent_path() / other).string();
}

std::string MissingOtherLens(const std::string& path, int width, int height, bool hasOffset) {
    if (!hasOffset || width <= 0 || width != height) return {};
    const std::string other = OtherLensFile(path);
    if (other.empty()) return "one lens of a recording without the other lens's file: " + path;
    std::error_code ec;
    if (std::filesystem::exists(other, ec)) return {};
    return "the other lens's file of the recording is missing: " + other;
}

std::string MotionDataNote(const std::string& tool, const std::string& path, bool stabilised, const std::string& fault,
                           const std::string& gaps) {
    if (!stabilised && !fault.empty()) {
        return tool + ": motion data of " + path + " is damaged (" + fault + "): not stabilised";
    }
    if (stabilised && !gaps.empty()) {
        return tool + ": motion data of " + path + " is damaged from " + gaps +
               ": stabilised from the rest, the orientation held across";
    }
    return {};
}

}  // namespace vel_testing
