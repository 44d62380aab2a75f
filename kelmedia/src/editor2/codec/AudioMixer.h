// Mixes several audio tracks into one stream with libavfilter's amix. Each track is one input:
// its frames are converted to the input's declared format by its own resampler, then mixed;
// mixed frames come out in the mixer's output format together with every running track's
// latest meta, re-stamped with the mixed frame's time.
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

struct MixedAudioSample {
    std::shared_ptr<MediaSample> sample;
    // One per input that had not ended, in input order; a single unchanged meta once all ended.
    std::vector<std::shared_ptr<MediaSampleMeta>> metas;
};

class AudioMixer {
public:
    struct Input {
        int trackNumber = -1;
        AVRational timeBase{0, 1};
        int sampleRate = 0;
        int sampleFormat = -1;
        uint64_t channelLayout = 0;
        float weight = 1.0f;
        std::string name;
        const AVFilter* abuffer = nullptr;
        AVFilterContext* srcCtx = nullptr;
        AVFilterInOut* output = nullptr;
        std::shared_ptr<AudioResampler> resampler;
        std::shared_ptr<MediaSampleMeta> lastMeta;
        bool ended = false;
    };

    AudioMixer(int sampleRate, int sampleFormat, uint64_t channelLayout);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Stored for the graph built with the first frame.
    void SetDropoutTransition(int seconds);
    void SetOutputTimeBase(AVRational timeBase);
    void SetDuration(const std::string& mode);

    // All inputs are added before the first frame.
    void AddInput(int trackNumber, AVRational timeBase, int sampleRate, int sampleFormat, uint64_t channelLayout,
                  double weight);
    // An empty sample ends that track. Errors are kept and reported by TakeMixedSamples.
    void AddFrame(int trackNumber, const std::shared_ptr<MediaSample>& sample);
    void SendEOF(int trackNumber);
    std::shared_ptr<Error> TakeMixedSamples(std::vector<std::shared_ptr<MixedAudioSample>>& out);

    std::shared_ptr<Input> GetInputOfTrack(int trackNumber);
    void Init();
    std::string GenFilterDesc();
    std::shared_ptr<Error> PullMixedFrames(std::vector<std::shared_ptr<MediaSample>>& out);

private:
    void FreeLinks();

    std::vector<std::shared_ptr<Input>> inputs_;
    int sampleRate_;
    int sampleFormat_;
    uint64_t channelLayout_;
    std::string sinkName_ = "out";
    AVFilterContext* sinkCtx_ = nullptr;
    AVFilterInOut* sinkInput_ = nullptr;
    AVFilterGraph* graph_ = nullptr;
    bool initialized_ = false;
    std::shared_ptr<Error> error_;
    int dropoutTransition_ = -1;
    std::string duration_ = "shortest";
    AVRational outputTimeBase_{1, 1000};
    std::vector<std::shared_ptr<MixedAudioSample>> mixed_;
};

}  // namespace vel
