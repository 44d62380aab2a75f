// Converts decoded audio frames to one sample format, layout and rate with libswresample, keeps
// their timestamps right across the converter's delay, and can cut the output into frames of a
// fixed sample count. Unset output parameters are taken from the first frame.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

struct SwrContext;

namespace vel {

class AudioResampler {
public:
    // timeUnit 1: frame pts are microseconds; anything else: milliseconds.
    explicit AudioResampler(int timeUnit);
    ~AudioResampler();
    AudioResampler(const AudioResampler&) = delete;
    AudioResampler& operator=(const AudioResampler&) = delete;

    // The setters take effect with the next converter set-up (or the next frame, for the size).
    void SetOutputSampleFormat(int format);
    void SetOutputChannels(int channels, uint64_t channelLayout);
    void SetOutputSampleRate(int sampleRate);
    void SetOutputFrameSize(int samples);

    // Appends the converted frames to `out`. 0 on success; a negative FFmpeg code when the
    // converter cannot be set up or the conversion fails (logged at ERROR; nothing is appended).
    int Convert(const AVFrame* input, std::vector<std::shared_ptr<AVFrame>>& out);
    // End of stream: appends what the converter still holds and, with a frame size, the pending
    // samples as one last frame padded with silence to the full size. Same result codes.
    int Drain(std::vector<std::shared_ptr<AVFrame>>& out);

    int64_t GetDelayMs() const;
    void Reset();

private:
    struct PendingFrame {
        std::shared_ptr<AVFrame> frame;
        int consumed = 0;
    };

    int SetupConverter(const AVFrame* input);
    std::shared_ptr<AVFrame> NewOutputFrame(const AVFrame* propsFrom, int samples);
    // Converts the input (null: what the converter still holds) into one frame stamped `pts`.
    int ConvertAndDeliver(const AVFrame* input, const AVFrame* propsFrom, int64_t pts,
                          std::vector<std::shared_ptr<AVFrame>>& out);
    void Deliver(const std::shared_ptr<AVFrame>& converted, std::vector<std::shared_ptr<AVFrame>>& out);
    int64_t PendingSamples() const;
    // One frame of frameSize_ samples from the pending list; missing samples at the end (only
    // when draining) are silence.
    std::shared_ptr<AVFrame> CutFrame();

    int outFormat_ = -1;
    int outChannels_ = 0;
    uint64_t outLayout_ = 0;
    int outRate_ = 0;
    int frameSize_ = 0;

    SwrContext* swr_ = nullptr;
    std::list<PendingFrame> out_frames_;
    int64_t unitsPerSecond_ = 1000;

    int lastFormat_ = 0;
    int lastRate_ = 0;
    uint64_t lastLayout_ = 0;

    // Where the next converted sample belongs; the drained tail is stamped with it.
    int64_t nextPts_ = AV_NOPTS_VALUE;
    // Frame properties for the drained tail.
    std::shared_ptr<AVFrame> lastOutput_;
};

}  // namespace vel
