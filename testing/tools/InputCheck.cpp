/*
 * Puts a problem with an input file into one line of text for a tool to print; an empty string
 * means there is nothing to say. The functions keep no state and print nothing, so the caller
 * chooses between ending the run and going on with a note. How twin files are named is left to
 * LensFileName.
 */
#include "InputCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "knife/LensFileName.h"

namespace vel_testing {

std::string UnreadableFile(const std::string& path) {
    // Cleared first, so that a failed open that sets no errno reads as EIO and not as an older
    // error.
    errno = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return {};
    }
    return "cannot read " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
}

std::vector<std::string> RecordingFiles(const std::string& path) {
    return knife::LensFileName::RecordingFiles(path, [](const std::string& file) {
        // A probe that fails counts as no file instead of throwing.
        std::error_code ec;
        return std::filesystem::exists(file, ec);
    });
}

std::string MissingOtherLens(const std::string& path, int width, int height, bool hasOffset) {
    // A 2880x2880 picture with an offset goes on to the check; 5760x2880 is not square and counts
    // as holding both lenses.
    if (!hasOffset || width <= 0 || width != height) return {};
    const std::string other = knife::LensFileName::OtherLensPath(path);
    if (other.empty()) return "one lens of a recording without the other lens's file: " + path;
    std::error_code ec;
    if (std::filesystem::exists(other, ec)) return {};
    return "the other lens's file of the recording is missing: " + other;
}

std::string CameraDataLine(const std::string& path, const kelrender::CameraData& data) {
    using Kind = kelrender::CameraData::Kind;
    switch (data.kind) {
        case Kind::kDamaged: return "damaged camera data in " + path + ": " + data.detail;
        case Kind::kUnknownCamera: return "camera this build does not know in " + path + ": " + data.detail;
        case Kind::kNoLensData: return "no lens data in " + path + ": " + data.detail;
        default: return {};
    }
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
