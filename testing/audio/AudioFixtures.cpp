/*
 * Produces PCM with the ffmpeg command, cuts it into AVFrames and turns frames back into bytes
 * that can be compared. Lavfi runs the command through RunFfmpeg and reads the raw file it wrote;
 * MakeFrames slices such bytes and has MakeFrame fill each frame; Interleave goes the other way,
 * from packed or planar frames to packed bytes. AsFloats or AsS16 then gives typed samples for
 * MaxAbsDiff. The bytes carry no format of their own, so the caller must pass the same sample
 * format, rate and channel count at each step.
 */
#include "AudioFixtures.h"

#include "RunProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace vel_testing {

bool RunFfmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult ffmpeg = RunProcess(argv);
    if (!ffmpeg.ok()) std::cerr << ffmpeg.describe() << "\n";
    return ffmpeg.ok();
}

std::vector<uint8_t> Lavfi(const std::string& source, int rate, int channels, const std::string& rawFormat,
                           double seconds) {
    // The folder has to outlive the read at the end, as the raw file is inside it.
    TempDir dir;
    const std::string out = dir.File("lavfi.raw");
    std::ostringstream duration;
    duration << seconds;
    if (!RunFfmpeg({"-f", "lavfi", "-i", source, "-t", duration.str(), "-ar", std::to_string(rate), "-ac",
                    std::to_string(channels), "-f", rawFormat, out})) {
        throw std::runtime_error("ffmpeg failed making " + source);
    }
    return ReadFileBytes(out);
}

std::shared_ptr<AVFrame> MakeFrame(const uint8_t* interleaved, int samples, AVSampleFormat packed,
                                   AVSampleFormat format, int rate, uint64_t layout, int64_t pts) {
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    frame->format = format;
    frame->nb_samples = samples;
    frame->sample_rate = rate;
    // The layout, format and sample count must be set before av_frame_get_buffer, which sizes the
    // buffers from them.
    av_channel_layout_from_mask(&frame->ch_layout, layout);
    frame->pts = pts;
    frame->time_base = AVRational{1, 1000};
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::runtime_error("av_frame_get_buffer");
    const int channels = frame->ch_layout.nb_channels;
    const int bytes = av_get_bytes_per_sample(packed);
    // Samples are copied and never converted, so both formats must have the same size: packed and
    // planar float pass, s16 to float throws.
    if (av_get_bytes_per_sample(format) != bytes) throw std::runtime_error("formats differ in sample size");
    if (!av_sample_fmt_is_planar(format) || channels == 1) {
        std::memcpy(frame->extended_data[0], interleaved, static_cast<size_t>(samples) * channels * bytes);
    } else {
        // Sample s of channel c sits at index s * channels + c. In stereo, sample 3 of channel 1
        // is item 7 of the input and item 3 of plane 1.
        for (int s = 0; s < samples; ++s)
            for (int c = 0; c < channels; ++c)
                std::memcpy(frame->extended_data[c] + s * bytes, interleaved + (s * channels + c) * bytes, bytes);
    }
    return frame;
}

std::vector<std::shared_ptr<AVFrame>> MakeFrames(const std::vector<uint8_t>& interleaved, AVSampleFormat packed,
                                                 AVSampleFormat format, int rate, uint64_t layout, int frameSize) {
    AVChannelLayout ch{};
    av_channel_layout_from_mask(&ch, layout);
    const int stride = av_get_bytes_per_sample(packed) * ch.nb_channels;
    // The division drops an incomplete last sample. Empty input gives no frames. frameSize must be
    // above 0, as it is the loop's step.
    const int total = static_cast<int>(interleaved.size()) / stride;
    std::vector<std::shared_ptr<AVFrame>> frames;
    for (int start = 0; start < total; start += frameSize) {
        const int n = std::min(frameSize, total - start);
        // At 48000 Hz with 1024 samples a frame, the second frame starts at 1024 * 1000 / 48000,
        // so its pts is 21. Counting from the start keeps rounding errors from adding up.
        frames.push_back(MakeFrame(interleaved.data() + static_cast<size_t>(start) * stride, n, packed, format, rate,
                                   layout, static_cast<int64_t>(start) * 1000 / rate));
    }
    return frames;
}

std::vector<uint8_t> Interleave(const std::vector<std::shared_ptr<AVFrame>>& frames) {
    std::vector<uint8_t> out;
    for (const auto& frame : frames) {
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const int channels = frame->ch_layout.nb_channels;
        const int bytes = av_get_bytes_per_sample(format);
        const size_t base = out.size();
        out.resize(base + static_cast<size_t>(frame->nb_samples) * channels * bytes);
        if (!av_sample_fmt_is_planar(format) || channels == 1) {
            std::memcpy(out.data() + base, frame->extended_data[0],
                        static_cast<size_t>(frame->nb_samples) * channels * bytes);
        } else {
            for (int s = 0; s < frame->nb_samples; ++s)
                for (int c = 0; c < channels; ++c)
                    std::memcpy(out.data() + base + (s * channels + c) * bytes, frame->extended_data[c] + s * bytes,
                                bytes);
        }
    }
    return out;
}

std::vector<float> AsFloats(const std::vector<uint8_t>& bytes) {
    // Bytes left over after the last whole float are dropped.
    std::vector<float> v(bytes.size() / sizeof(float));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    return v;
}

std::vector<int16_t> AsS16(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> v(bytes.size() / sizeof(int16_t));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(int16_t));
    return v;
}

double MaxAbsDiff(const std::vector<float>& a, const std::vector<float>& b) {
    double worst = 0;
    // Extra samples in the longer input are ignored and an empty input gives 0, so lengths need
    // their own check.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::fabs(double(a[i]) - b[i]));
    return worst;
}

int MaxAbsDiff(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int worst = 0;
    // The difference is taken as int, since -32768 against 32767 gives 65535, too large for
    // int16_t.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace vel_testing
