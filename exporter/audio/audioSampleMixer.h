// Mixes the audio streams of an export into one with libavfilter: one abuffer per input, amix with
// a fixed weight per input, an optional closing fade, and a sink restricted to the output format.
// Each input's frames are first converted to its declared format in frames of 1024 samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/rational.h>
}

#include "editor2/MediaSample.h"
#include "editor2/codec/AudioResampler.h"
#include "editor2/utils/Error.h"

namespace vel {

class AudioSampleMixer {
public:
    static constexpr int kFrameSamples = 1024;

    struct Input {
        double weight = 1.0;
        std::string name;  // "input<index>", also its source's name in the graph
        int sampleRate = 0;
        int sampleFormat = -1;
        uint64_t channelLayout = 0;
        AVRational timeBase{1, 1};
        std::shared_ptr<AudioResampler> resampler;
        const AVFilter* source = nullptr;
        AVFilterContext* sourceContext = nullptr;
        AVFilterInOut* endpoint = nullptr;  // empty after Init
        // The converted frames run on from the first frame's time without gaps.
        int64_t firstPts = AV_NOPTS_VALUE;
        int64_t samplesFed = 0;
        bool ended = false;
    };

    AudioSampleMixer(int sampleRate, int sampleFormat, uint64_t channelLayout, const AVRational* timeBase);
    ~AudioSampleMixer();
    AudioSampleMixer(const AudioSampleMixer&) = delete;
    AudioSampleMixer& operator=(const AudioSampleMixer&) = delete;

    // All inputs come before Init; the index counts from 0 in call order.
    int AddInput(int sampleRate, int sampleFormat, uint64_t channelLayout, const AVRational* timeBase, double weight);
    // Seconds; a fade to silence over `length` from `start`.
    void SetFadeOut(int64_t start, int64_t length);
    void SetDropoutTransition(int seconds);
    void SetDuration(const char* mode);

    std::shared_ptr<Error> Init();
    // An empty sample ends the input: what its resampler still holds goes in first, padded to a
    // full frame. Collects what the graph has mixed so far.
    std::shared_ptr<Error> AddFrame(int index, const std::shared_ptr<MediaSample>& sample);
    // Appends the mixed frames collected so far, in order, and forgets them.
    void TakeFrames(std::vector<std::shared_ptr<MediaSample>>& frames);
    // Samples of the input handed to the graph so far, in its declared rate.
    int64_t FedSamples(int index) const { return inputs_.at(index)->samplesFed; }

private:
    std::string FilterDescription() const;
    std::shared_ptr<Error> Feed(Input& input, std::vector<std::shared_ptr<AVFrame>>& frames);
    void FreeEndpoints();

    std::vector<std::shared_ptr<Input>> inputs_;
    int sampleRate_;
    int sampleFormat_;
    uint64_t channelLayout_;
    AVRational timeBase_;
    std::string outputName_ = "out";
    AVFilterContext* sinkContext_ = nullptr;
    AVFilterInOut* sinkEndpoint_ = nullptr;
    AVFilterGraph* graph_ = nullptr;
    std::vector<std::shared_ptr<MediaSample>> mixed_;
    int dropoutTransition_ = -1;
    const char* duration_ = "shortest";
    bool fadeOut_ = false;
    int64_t fadeOutStart_ = 0;
    int64_t fadeOutLength_ = 0;
};

}  // namespace vel
