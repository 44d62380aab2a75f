#include "EncoderTestUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "av_toolbox/frame_util.h"

namespace vel_testing {

namespace {
int LumaOf(int index) { return 32 + (index * 13) % 180; }
}  // namespace

std::shared_ptr<AVFrame> MakeVideoFrame(int width, int height, int index, int64_t pts) {
    auto frame = vel::NewVideoAVFrame(width, height, AV_PIX_FMT_YUV420P, 32);
    const int luma = LumaOf(index);
    const int barX = (index * 8) % width;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        // Fine texture gives the quality settings something to keep or drop.
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(luma + ((x * x + 3 * y * y) & 15) - 8);
        // A moving bar gives the encoder motion to code.
        for (int x = barX; x < std::min(width, barX + 4); ++x) row[x] = 235;
    }
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < height / 2; ++y)
            std::memset(frame->data[plane] + y * frame->linesize[plane], 128, width / 2);
    }
    frame->pts = pts;
    return frame;
}

double MeanLuma(const AVFrame& frame) {
    double sum = 0;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.data[0] + y * frame.linesize[0];
        for (int x = 0; x < frame.width; ++x) sum += row[x];
    }
    return sum / (static_cast<double>(frame.width) * frame.height);
}

std::shared_ptr<AVFrame> MakeAudioFrame(int samples, int sampleRate, int64_t firstSample, int64_t pts) {
    auto frame = vel::NewAVFrame();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sampleRate;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, 2);
    av_frame_get_buffer(frame.get(), 0);
    for (int ch = 0; ch < 2; ++ch) {
        auto* out = reinterpret_cast<float*>(frame->data[ch]);
        for (int i = 0; i < samples; ++i) {
            out[i] = 0.25f * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(firstSample + i) / sampleRate);
        }
    }
    frame->pts = pts;
    return frame;
}

vel::InputSettings VideoSettings(AVCodecID codec, int width, int height, AVRational frameRate, AVRational timeBase) {
    using K = vel::InputSettingKey;
    vel::InputSettings settings;
    settings[K::kCodecID] = codec;
    settings[K::kEnableVideoHwaccel] = false;
    settings[K::kTimebase] = timeBase;
    settings[K::kVideoFramerate] = frameRate;
    settings[K::kVideoPixelFormat] = AV_PIX_FMT_YUV420P;
    settings[K::kVideoWidth] = width;
    settings[K::kVideoHeight] = height;
    settings[K::kVideoPreset] = std::string("ultrafast");
    return settings;
}

vel::InputSettings AudioSettings() {
    using K = vel::InputSettingKey;
    vel::InputSettings settings;
    settings[K::kCodecID] = AV_CODEC_ID_AAC;
    settings[K::kTimebase] = AVRational{1, 48000};
    settings[K::kAudioSampleFormat] = AV_SAMPLE_FMT_FLTP;
    settings[K::kAudioSampleRate] = 48000;
    settings[K::kAudioChannelLayout] = static_cast<unsigned long long>(AV_CH_LAYOUT_STEREO);
    settings[K::kAudioBitrate] = 128000;
    return settings;
}

std::string RegexLiteral(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace vel_testing
