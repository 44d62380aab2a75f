// Synthetic frames and encoder settings shared by the encoder and writer tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "editor2/utils/SettingKeys.h"

namespace vel_testing {

// A textured YUV420P picture whose brightness follows the frame index, with a bar that moves.
std::shared_ptr<AVFrame> MakeVideoFrame(int width, int height, int index, int64_t pts);
double MeanLuma(const AVFrame& frame);

// Stereo float-planar audio: a 440 Hz tone.
std::shared_ptr<AVFrame> MakeAudioFrame(int samples, int sampleRate, int64_t firstSample, int64_t pts);

// Software encoding (hardware off), YUV420P, "ultrafast"; time base and frame rate as given.
vel::InputSettings VideoSettings(AVCodecID codec, int width, int height, AVRational frameRate, AVRational timeBase);
// AAC, 48 kHz stereo float-planar, 128 kb/s, time base 1/48000.
vel::InputSettings AudioSettings();

// The text escaped for a death test's expression.
std::string RegexLiteral(const std::string& text);

}  // namespace vel_testing
