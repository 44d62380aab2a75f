/*
 * Prints settings keys by name for log lines. Each stream operator casts its key to int and looks
 * the number up in its own table, and PrintName writes either the name found or that operator's
 * fallback text. The tables are keyed by plain numbers, so they must be kept in step with the
 * enums by hand.
 */
#include "editor2/utils/SettingKeys.h"

#include <string>

namespace vel {

namespace {

// Keys 7, 11, 13 and 14 have no entry here, so they print the fallback text. The map is built on
// first use, which lets a key be printed even while other globals are still being initialised.
const std::map<int, std::string>& OutputKeyNames() {
    static const std::map<int, std::string> names = {
        {0, "kCodecID"},      {1, "kEnableVideoHwaccel"}, {2, "kCopyVideoHwaccel"},    {3, "kDecodeThreads"},
        {4, "kExtradata"},    {5, "kSharedEglContext"},   {8, "kMaxOutputFrameCount"}, {9, "kVideoWidth"},
        {10, "kVideoHeight"},
    };
    return names;
}

// The same number can name different keys in the two tables: 1 is kExtradata here but
// kEnableVideoHwaccel for output. Keys 17, 22, 25 and 31 have no entry.
const std::map<int, std::string>& InputKeyNames() {
    static const std::map<int, std::string> names = {
        {0, "kCodecID"},
        {1, "kExtradata"},
        {2, "kTimebase"},
        {3, "kOutStreamTimebase"},
        {4, "kVideoFramerate"},
        {5, "kVideoPixelFormat"},
        {6, "kVideoWidth"},
        {7, "kVideoHeight"},
        {8, "kVideoBitrate"},
        {9, "kVideoBFrames"},
        {10, "kVideoGopSize"},
        {11, "kVideoThreads"},
        {12, "kVideoPreset"},
        {13, "kVideoTune"},
        {14, "kVideoProfile"},
        {15, "kVideoLevel"},
        {16, "kVideoCoder"},
        {18, "kVideoToolboxRealtime"},
        {19, "kForceVideotoolbox4KAlbumCompatible"},
        {20, "kEnableVideoHwaccel"},
        {21, "kHwaccelContext"},
        {23, "kSphericalProjection"},
        {24, "kStereoType"},
        {26, "kAudioSampleFormat"},
        {27, "kAudioSampleRate"},
        {28, "kAudioChannelLayout"},
        {29, "kAudioBitrate"},
        {30, "kMetadata"},
        {32, "kVideoColorSpace"},
        {33, "kVideoColorRange"},
        {34, "kVideoColorPrimaries"},
        {35, "kVideoColorTransfer"},
    };
    return names;
}

std::ostream& PrintName(std::ostream& os, const std::map<int, std::string>& names, int key, const char* unknown) {
    auto it = names.find(key);
    if (it != names.end()) return os << it->second;
    return os << unknown;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, OutputSettingKey key) {
    return PrintName(os, OutputKeyNames(), static_cast<int>(key), "Unknown OutputSettingKey");
}

std::ostream& operator<<(std::ostream& os, InputSettingKey key) {
    return PrintName(os, InputKeyNames(), static_cast<int>(key), "Unknown InputSettingKey");
}

}  // namespace vel
