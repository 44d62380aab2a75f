#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel_testing {

enum class FootageKind { kVideo, kPhoto };
enum class NameStyle {
    kCamera,  // VID_..._00_001.velv, IMG_..._00_001.velp
    kPlain,   // the same names ending in .mp4 and .jpg
};

// The camera's names for one recording: "VID_" or "IMG_", the local date and time of the
// recording as yyyyMMdd_HHmmss, the stream marker ("00" for the first stream, "10" for the second),
// a three-digit sequence number and the extension. `streams` is 1 or 2.
std::vector<std::string> FootageFileNames(FootageKind kind, NameStyle style, int streams, int64_t creationTimeMs,
                                          int sequence);

}  // namespace vel_testing
