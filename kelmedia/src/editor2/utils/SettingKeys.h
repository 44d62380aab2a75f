// Keys of the reader/decoder (output) and writer/encoder (input) settings maps.
#pragma once

#include <map>
#include <ostream>

#include "editor2/utils/any.h"

namespace vel {

enum CodecOutputColorSpace {
    kVideoRange = 0,  // 4:2:0 bi-planar, video range
    kFullRange = 1,   // 4:2:0 bi-planar, full range
    kAuto = 2,        // the codec chooses
};

// Value types are noted per key; a value of another type fails vel::any_cast.
enum class OutputSettingKey : int {
    kCodecID = 0,                 // AVCodecID
    kEnableVideoHwaccel = 1,      // bool
    kCopyVideoHwaccel = 2,        // bool
    kDecodeThreads = 3,           // int
    kExtradata = 4,               // vel::Extradata
    kSharedEglContext = 5,        // void*
    kVideoHwaccelContext = 7,     // void* (CUDA context)
    kMaxOutputFrameCount = 8,     // int
    kVideoWidth = 9,              // int
    kVideoHeight = 10,            // int
    kVideoFrameRate = 11,         // AVRational
    kAutoSwitchToSoftware = 13,   // bool
    kCodecOutputColorSpace = 14,  // vel::CodecOutputColorSpace
};

enum class InputSettingKey : int {
    kCodecID = 0,                              // AVCodecID
    kExtradata = 1,                            // read by no component
    kTimebase = 2,                             // AVRational
    kOutStreamTimebase = 3,                    // AVRational
    kVideoFramerate = 4,                       // AVRational
    kVideoPixelFormat = 5,                     // AVPixelFormat
    kVideoWidth = 6,                           // int
    kVideoHeight = 7,                          // int
    kVideoBitrate = 8,                         // int
    kVideoBFrames = 9,                         // int
    kVideoGopSize = 10,                        // int
    kVideoThreads = 11,                        // int
    kVideoPreset = 12,                         // std::string
    kVideoTune = 13,                           // std::string
    kVideoProfile = 14,                        // std::string
    kVideoLevel = 15,                          // int
    kVideoCoder = 16,                          // std::string
    kVideoQscale = 17,                         // int
    kVideoToolboxRealtime = 18,                // bool
    kForceVideotoolbox4KAlbumCompatible = 19,  // bool
    kEnableVideoHwaccel = 20,                  // bool
    kHwaccelContext = 21,                      // const vel::HwaccelContext*
    kCudaContext = 22,                         // void* (CUDA context)
    kSphericalProjection = 23,                 // std::string
    kStereoType = 24,                          // std::string
    kFramesPerFragment = 25,                   // int
    kAudioSampleFormat = 26,                   // AVSampleFormat
    kAudioSampleRate = 27,                     // int
    kAudioChannelLayout = 28,                  // unsigned long long (channel mask)
    kAudioBitrate = 29,                        // int
    kMetadata = 30,                            // std::map<std::string, std::string>
    kFragmentedMp4 = 31,                       // bool
    // What the frames' YUV values mean; the encoder writes them into the bitstream and the stream.
    kVideoColorSpace = 32,      // AVColorSpace (the matrix)
    kVideoColorRange = 33,      // AVColorRange
    kVideoColorPrimaries = 34,  // AVColorPrimaries
    kVideoColorTransfer = 35,   // AVColorTransferCharacteristic
};

using OutputSettings = std::map<OutputSettingKey, any>;
using InputSettings = std::map<InputSettingKey, any>;

std::ostream& operator<<(std::ostream& os, OutputSettingKey key);
std::ostream& operator<<(std::ostream& os, InputSettingKey key);

}  // namespace vel
