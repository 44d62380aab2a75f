// The plug-in's pure rules: the program-folder lookup, host path conversion, the next audio range
// and the host time scale of a frame duration.
#pragma once

#include <cstdint>
#include <string>

#include "HostInterface.h"

namespace importer {

// Removes the last path component and the run of '/' or '\' before it; text without a separator,
// or ending in one, stays as it is.
std::string StripLastComponent(const std::string& path);

// The program folder: VELMORA_INSTALL_LOCATION when set (an absolute folder; a relative one fails),
// else the folder of the file holding this code. False when there is none.
bool GetInstallDir(std::string* dir);

// UTF-16 host path to UTF-8, without a leading "\\?\" prefix. Empty for invalid UTF-16.
std::string Utf8FromHostPath(const char16_t* path);

struct AudioRange {
    int64_t start = 0;
    int64_t count = 0;
};
// A negative start continues at *next; the count is cut at the total; *next moves past the range.
AudioRange NextAudioRange(int64_t start, int64_t count, int64_t total, int64_t* next);

// Time scale and sample size of a frame lasting ticksPerFrame host ticks; outputs untouched when the
// rate is neither a whole number of frames per second nor one of the host's 1001-based rates.
void ScaleFromTicksPerFrame(const TimeSuite* timeSuite, int64_t ticksPerFrame, int32_t* scale, int32_t* sampleSize);

// Bounded copy with a terminating zero (when size > 0).
void CopyText(char* dst, size_t size, const char* src);

}  // namespace importer
