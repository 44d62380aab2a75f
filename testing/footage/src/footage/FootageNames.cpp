/*
 * Builds the file names of one recording from its kind, style, creation time and sequence number,
 * one name per stream, with lens 0's or the merged stream first.
 */
#include "footage/FootageNames.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace vel_testing {

std::vector<std::string> FootageFileNames(FootageKind kind, NameStyle style, int streams, int64_t creationTimeMs,
                                          int sequence) {
    if (streams != 1 && streams != 2) throw std::invalid_argument("a recording has one or two streams");
    if (sequence < 0 || sequence > 999) throw std::invalid_argument("sequence number out of range");
    // Milliseconds are dropped and the time is broken down in UTC: 1767268800000 becomes
    // 20260101_120000.
    const std::time_t seconds = std::time_t(creationTimeMs / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &parts);
    const bool video = kind == FootageKind::kVideo;
    const char* prefix = video ? "VID_" : "IMG_";
    const char* extension = style == NameStyle::kCamera ? (video ? ".velv" : ".velp") : (video ? ".mp4" : ".jpg");
    std::vector<std::string> names;
    for (int s = 0; s < streams; ++s) {
        char name[96];
        // Only the marker differs between streams; Stem in the generator relies on marker and
        // sequence being the last two underscore-separated parts.
        std::snprintf(name, sizeof(name), "%s%s_%s_%03d%s", prefix, stamp, s == 0 ? "00" : "10", sequence, extension);
        names.push_back(name);
    }
    return names;
}

}  // namespace vel_testing
