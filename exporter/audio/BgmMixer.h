// The one audio mix of an export: clip audio, and the background music when there is any, go
// through one AudioSampleMixer with the weights 1 - w and w. The music is read just ahead of the
// clip audio.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

#include "editor2/MediaSample.h"
#include "editor2/utils/Error.h"
#include "exporter/audio/BgmReader.h"
#include "exporter/audio/audioSampleMixer.h"
#include "exporter/util/ExporterFileClip.h"

namespace vel {

class BgmMixer {
public:
    BgmMixer(int sampleFormat, int sampleRate, uint64_t channelLayout, const AVRational* timeBase);

    std::shared_ptr<AudioSampleMixer> GetMixer() { return mixer_; }
    // The closing fade of an export of totalMs: the last two seconds, for exports over 2 s.
    void SetExportFadeOut(int64_t totalMs);
    // The music is input 0 when there is any; the clip audio is the last input.
    std::shared_ptr<Error> Init(const std::vector<std::shared_ptr<ExporterFileClip>>& music, double musicWeight);

    // Clip audio at `timeMs`; the music is read up to one frame past it first. An empty sample ends
    // the clip audio: its last samples, with the music under them, are mixed out, and the mix ends.
    std::shared_ptr<Error> Mix(int64_t timeMs, const std::shared_ptr<MediaSample>& sample);
    // One frame of silence in place of clip audio.
    std::shared_ptr<Error> MixSilence(int64_t timeMs);
    void TakeFrames(std::vector<std::shared_ptr<MediaSample>>& frames);

    // Time in ms of the last music unit fed.
    int64_t NextMusicTime() const { return nextMusicTime_; }

private:
    // Reads one music unit and feeds it; a music stream that ends ends its input.
    std::shared_ptr<Error> FeedMusicUnit();

    int outSampleRate_;
    int outSampleFormat_;
    uint64_t outChannelLayout_;
    AVRational outTimeBase_;
    int inSampleRate_;
    int inSampleFormat_;
    uint64_t inChannelLayout_;
    AVRational inTimeBase_;
    AVRational musicTimeBase_{1, 48000};
    std::shared_ptr<AudioSampleMixer> mixer_;
    std::shared_ptr<BgmReader> musicReader_;
    int64_t nextMusicTime_ = 0;
    int musicIndex_ = -1;
    int clipIndex_ = -1;
};

}  // namespace vel
