// The media library's outward interface, shared with the importer plug-in: the records that cross
// between them and the abstract source whose virtual operations the plug-in calls by slot position.
// Both modules are built in this tree with one toolchain and standard library, because std::string
// objects and the virtual table cross the boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// A clip's options; the host stores the record as the clip's preferences, so its 12 bytes are a
// stored format.
struct MediaOptions {
    uint8_t stabilizationOn = 1;  // 0 or 1
    uint8_t reserved0[3] = {};
    int32_t mediaCase = 0;  // 0 normal, 1 waterproof case, 2 diving case in air, 3 diving case in water
    uint8_t changed = 0;    // the plug-in's mark; carried along, never read here
    uint8_t reserved1[3] = {};
};
static_assert(sizeof(MediaOptions) == 12, "MediaOptions is a stored 12-byte record");
static_assert(offsetof(MediaOptions, stabilizationOn) == 0, "stabilisation at byte 0");
static_assert(offsetof(MediaOptions, mediaCase) == 4, "media case at bytes 4-7");
static_assert(offsetof(MediaOptions, changed) == 8, "changed at byte 8");

// An opened file as the settings dialog is started with it.
struct SourceInfo {
    bool stabilizationAvailable = true;
    bool isVideo = true;
    int32_t cameraModel = 5;  // 0 4K, 1 Mica, 2 Wisp, 3 ARC, 4 Mica S, 5 Arc2
};

// Denominator first, then numerator.
using RatioPair = std::pair<int32_t, int32_t>;

// One opened camera file. Calls come from one host thread at a time; Prepare first, Close last.
class Source {
public:
    virtual ~Source() = default;
    virtual bool Prepare() = 0;
    virtual void Close() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual RatioPair GetFrameRateRatio() = 0;
    virtual double GetFrameRate() = 0;
    virtual double GetDuration() = 0;  // seconds
    virtual void SetOptions(const MediaOptions& options) = 0;
    virtual void SetMediaCase(int32_t mediaCase) = 0;
    virtual void SetStabilizationEnabled(bool enabled) = 0;
    virtual const SourceInfo* GetSourceInfo() = 0;
    virtual const MediaOptions* GetOptions() = 0;
    virtual void ShowSettingsDialog(MediaOptions* options, const std::string& path) = 0;
    virtual bool HasVideo() = 0;
    virtual double GetAudioSampleRate() = 0;
    virtual int32_t GetAudioChannels() = 0;
    virtual RatioPair GetTimeBase() = 0;
    virtual int64_t GetAudioSampleCount() = 0;
    virtual bool HasAudio() = 0;
    // width x height pixels of blue, green, red, alpha; rows of width x 4 bytes, bottom row first.
    // 0, or -1 when no frame could be produced.
    virtual int32_t GetVideoFrameBGRA(int64_t timeMs, uint8_t* pixels) = 0;
    // Y: height rows of strides[0] bytes; U and V: height / 2 rows; top row first. 0 or -1.
    virtual int32_t GetVideoFrameYUV420P(int64_t timeMs, uint8_t* planes[3], int32_t strides[3]) = 0;
    // count float samples per channel from sample `position`, one buffer per channel; -1 without audio.
    virtual int32_t GetAudioFrame(int64_t position, int64_t count, float** channels) = 0;
    virtual std::string GetUrl() = 0;
};

// The library's exported functions, as the plug-in binds them by name.
extern "C" {
typedef Source* (*MediaSourceAllocatorFunc)(const std::string& path);
typedef void (*MediaSourceDeleterFunc)(Source* source);
typedef void (*SetGuiLibraryPathFunc)(const std::string& directory);
}
