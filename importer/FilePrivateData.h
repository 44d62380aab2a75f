// What the plug-in keeps per file: the clip header (also the head of a trimmed file), the
// host-owned private data block around it, and the holder of the file's media source that the
// host gets as the file reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "HostInterface.h"
#include "source.h"

namespace importer {

#pragma pack(push, 1)
struct ClipHeader {
    uint8_t reserved0[18];
    int32_t headerCode;      // 18
    int32_t hasAudio;        // 22
    int32_t audioSubtype;    // 26
    int32_t hasVideo;        // 30
    int32_t videoSubtype;    // 34
    int32_t pixelFormat;     // 38
    int32_t depth;           // 42
    int32_t width;           // 46
    int32_t height;          // 50
    int32_t frameCount;      // 54
    int64_t audioSamples;    // 58
    int32_t channelLayout;   // 66: 1, 2, 3 mean 1, 2, 6 channels
    int64_t ticksPerFrame;   // 70
    double audioSampleRate;  // 78
    int32_t fieldCode;       // 86
    int32_t aspectNum;       // 90
    int32_t aspectDen;       // 94
    char timecode1[18];      // 98
    char timecode2[18];      // 116
    char reel1[40];          // 134
    char reel2[40];          // 174
    char comment[256];       // 214
    uint8_t reserved470[132];
};
#pragma pack(pop)
static_assert(sizeof(ClipHeader) == 602, "the clip header is a stored 602-byte record");
static_assert(offsetof(ClipHeader, headerCode) == 18, "");
static_assert(offsetof(ClipHeader, hasAudio) == 22, "");
static_assert(offsetof(ClipHeader, audioSubtype) == 26, "");
static_assert(offsetof(ClipHeader, hasVideo) == 30, "");
static_assert(offsetof(ClipHeader, videoSubtype) == 34, "");
static_assert(offsetof(ClipHeader, pixelFormat) == 38, "");
static_assert(offsetof(ClipHeader, depth) == 42, "");
static_assert(offsetof(ClipHeader, width) == 46, "");
static_assert(offsetof(ClipHeader, height) == 50, "");
static_assert(offsetof(ClipHeader, frameCount) == 54, "");
static_assert(offsetof(ClipHeader, audioSamples) == 58, "");
static_assert(offsetof(ClipHeader, channelLayout) == 66, "");
static_assert(offsetof(ClipHeader, ticksPerFrame) == 70, "");
static_assert(offsetof(ClipHeader, audioSampleRate) == 78, "");
static_assert(offsetof(ClipHeader, fieldCode) == 86, "");
static_assert(offsetof(ClipHeader, aspectNum) == 90, "");
static_assert(offsetof(ClipHeader, aspectDen) == 94, "");
static_assert(offsetof(ClipHeader, timecode1) == 98, "");
static_assert(offsetof(ClipHeader, timecode2) == 116, "");
static_assert(offsetof(ClipHeader, reel1) == 134, "");
static_assert(offsetof(ClipHeader, reel2) == 174, "");
static_assert(offsetof(ClipHeader, comment) == 214, "");

// The file reference the host holds. Created on the first open, destroyed on close.
struct SourceHolder {
    const AudioSuite* audioSuite = nullptr;
    const PlanarSuite* planarSuite = nullptr;
    std::shared_ptr<Source> source;
};

// Lives in a host handle, so it holds nothing that needs construction.
struct FilePrivateData {
    ClipHeader header;
    int64_t nextAudioPosition;
    int32_t fileType;
    SourceHolder* holder;
    int32_t importerId;
    BasicSuite* basicSuite;
    const CreatorSuite* creatorSuite;
    const CacheSuite* cacheSuite;
    const PixelSuite* pixelSuite;
    const TimeSuite* timeSuite;
};

inline FilePrivateData* PrivateData(Handle handle) {
    return handle != nullptr && *handle != nullptr ? reinterpret_cast<FilePrivateData*>(*handle) : nullptr;
}

}  // namespace importer
