// Helpers shared by the media library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "LogCapture.h"
#include "TestMedia.h"
#include "editor2/MediaSample.h"
#include "editor2/preview2/FileClip.h"

namespace vel_testing {

// A clip over the files from their start, as the media source makes it.
inline std::shared_ptr<vel::FileClip> FileClipOf(const std::vector<std::string>& paths, vel::TrackType type) {
    return std::make_shared<vel::FileClip>(paths, 0, 3600000, type, std::vector<vel::TimeScale>{}, 0, 0.0, 1.0, 0, 0);
}

// The frame index a picture of the coded test files carries (plus the file's mark).
inline int CodeOf(const std::shared_ptr<vel::MediaSample>& sample) {
    const AVFrame* frame = sample->GetFrame().get();
    return vel_testing::ReadFrameIndex(frame->data[0], frame->linesize[0], frame->width, frame->height);
}

// The first audio track as the ffmpeg command decodes it: 32-bit float samples, channels
// interleaved.
inline std::vector<float> FfmpegSamples(const std::string& path) {
    int code = 0;
    const std::string bytes = vel_testing::RunProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "f32le", "-"}, &code);
    EXPECT_EQ(code, 0) << path;
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace vel_testing
