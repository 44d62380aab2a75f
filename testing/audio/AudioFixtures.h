#pragma once

// Reference audio for tests: raw PCM made by the ffmpeg command, frames cut from it, and the
// comparison of converted output with ffmpeg's own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace vel_testing {

// Runs "ffmpeg -nostdin -hide_banner -v error -y <args>"; true when it exits with 0. A failure's
// error text goes to standard error.
bool RunFfmpeg(const std::vector<std::string>& args);
// Raw PCM of a lavfi source, e.g. Lavfi("sine=frequency=440", 48000, 2, "f32le", 1.0).
std::vector<uint8_t> Lavfi(const std::string& source, int rate, int channels, const std::string& rawFormat,
                           double seconds);

// Interleaved bytes cut into frames of `frameSize` samples (the last one may be shorter) of
// `format` (planar formats are de-interleaved). Frame i has pts = first sample's time in ms
// (rounded down) and time_base 1/1000.
std::vector<std::shared_ptr<AVFrame>> MakeFrames(const std::vector<uint8_t>& interleaved, AVSampleFormat packed,
                                                 AVSampleFormat format, int rate, uint64_t layout, int frameSize);
std::shared_ptr<AVFrame> MakeFrame(const uint8_t* interleaved, int samples, AVSampleFormat packed,
                                   AVSampleFormat format, int rate, uint64_t layout, int64_t pts);
// The frames' samples as interleaved (packed) bytes.
std::vector<uint8_t> Interleave(const std::vector<std::shared_ptr<AVFrame>>& frames);

std::vector<float> AsFloats(const std::vector<uint8_t>& bytes);
std::vector<int16_t> AsS16(const std::vector<uint8_t>& bytes);

// Largest absolute difference over the common length.
double MaxAbsDiff(const std::vector<float>& a, const std::vector<float>& b);
int MaxAbsDiff(const std::vector<int16_t>& a, const std::vector<int16_t>& b);

}  // namespace vel_testing
