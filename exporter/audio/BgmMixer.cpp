/*
 * Keeps the music just ahead of the clip audio and sends both into one AudioSampleMixer. Init
 * registers the inputs and builds the filter graph. After that each Mix call first tops up the
 * music, then adds the clip sample, and TakeFrames hands over what has come out. Without music
 * musicReader_ stays null, which switches off both music loops in Mix.
 */
#include "exporter/audio/BgmMixer.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include "av_toolbox/frame_util.h"

namespace vel {

namespace {
constexpr AVRational kMs{1, 1000};
constexpr int64_t kFadeOutSeconds = 2;
constexpr int64_t kShortestFadedMs = 2000;
}  // namespace

BgmMixer::BgmMixer(int sampleFormat, int sampleRate, uint64_t channelLayout, const AVRational* timeBase)
    : outSampleRate_(sampleRate),
      outSampleFormat_(sampleFormat),
      outChannelLayout_(channelLayout),
      outTimeBase_(*timeBase),
      inSampleRate_(sampleRate),
      inSampleFormat_(sampleFormat),
      inChannelLayout_(channelLayout),
      inTimeBase_(*timeBase),
      mixer_(std::make_shared<AudioSampleMixer>(sampleRate, sampleFormat, channelLayout, timeBase)) {}

// Takes effect only before Init, where the mixer writes the fade into its filter text. A total of
// exactly 2000 ms gets no fade.
void BgmMixer::SetExportFadeOut(int64_t totalMs) {
    if (totalMs > kShortestFadedMs) mixer_->SetFadeOut(totalMs / 1000 - 1, kFadeOutSeconds);
}

std::shared_ptr<Error> BgmMixer::Init(const std::vector<std::shared_ptr<ExporterFileClip>>& music, double musicWeight) {
    if (!music.empty()) {
        musicReader_ = std::make_shared<BgmReader>(music);
        if (auto error = musicReader_->Init()) return error;
        musicTimeBase_ = musicReader_->GetTimeBase();
        musicIndex_ = mixer_->AddInput(inSampleRate_, inSampleFormat_, inChannelLayout_, &inTimeBase_, musicWeight);
    }
    // The weights add up to 1: a musicWeight of 0.3 leaves 0.7 for the clips. Without music,
    // musicWeight is ignored.
    const double clipWeight = music.empty() ? 1.0 : 1.0 - musicWeight;
    clipIndex_ = mixer_->AddInput(inSampleRate_, inSampleFormat_, inChannelLayout_, &inTimeBase_, clipWeight);
    return mixer_->Init();
}

std::shared_ptr<Error> BgmMixer::FeedMusicUnit() {
    std::shared_ptr<MediaUnit> unit;
    if (auto error = musicReader_->Read(unit)) return error;
    if (!unit) {
        musicReader_.reset();
        return mixer_->AddFrame(musicIndex_, nullptr);
    }
    for (const auto& music : unit->samples) {
        AVFrame* frame = music->GetFrame().get();
        // The reader stamps in samples of the music: pts 44100 in {1, 44100} is one second and
        // must become one second in the export's time base.
        frame->pts = av_rescale_q(frame->pts, musicTimeBase_, outTimeBase_);
        if (auto error = mixer_->AddFrame(musicIndex_, music)) return error;
    }
    nextMusicTime_ = unit->time;
    return nullptr;
}

std::shared_ptr<Error> BgmMixer::Mix(int64_t timeMs, const std::shared_ptr<MediaSample>& sample) {
    // Stops once a unit that starts after timeMs has gone in. With units at 0, 21 and 43 ms, a
    // first call for 21 ms feeds all three.
    while (musicReader_ && nextMusicTime_ <= timeMs) {
        if (auto error = FeedMusicUnit()) return error;
    }
    if (auto error = mixer_->AddFrame(clipIndex_, sample)) return error;
    if (sample || !musicReader_) return nullptr;
    // The clip's tail only leaves the mix with as much music under it; the music's converter holds
    // some back, so read on until the music has caught up.
    while (musicReader_ && mixer_->FedSamples(musicIndex_) < mixer_->FedSamples(clipIndex_)) {
        if (auto error = FeedMusicUnit()) return error;
    }
    return nullptr;
}

std::shared_ptr<Error> BgmMixer::MixSilence(int64_t timeMs) {
    std::shared_ptr<AVFrame> frame =
        NewSilentAudioAVFrame(outChannelLayout_, outSampleRate_, AudioSampleMixer::kFrameSamples, outSampleFormat_);
    // This stamp matters if the frame is the input's first; after that the mixer stamps by the
    // count of samples fed.
    frame->pts = av_rescale_q(timeMs, kMs, outTimeBase_);
    return Mix(timeMs, std::make_shared<MediaSample>(frame));
}

void BgmMixer::TakeFrames(std::vector<std::shared_ptr<MediaSample>>& frames) { mixer_->TakeFrames(frames); }

}  // namespace vel
