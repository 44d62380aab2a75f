/*
 * Generates the silence from a position kept in fractional milliseconds: each call measures what
 * is left before the clip's end, makes one frame and moves the position on by that frame's length.
 * Setting or resetting the position only decides where the next frame starts.
 */
#include "editor2/preview2/AudioEmptyClipReader.h"

#include <cmath>

#include "av_toolbox/frame_util.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace vel {

namespace {
constexpr int32_t kMaxFrameSamples = 1024;
}

AudioEmptyClipReader::AudioEmptyClipReader(const std::shared_ptr<EmptyClip>& clip, int sampleRate,
                                           uint64_t channelLayout)
    : clip_(clip), sampleRate_(sampleRate), channelLayout_(channelLayout), currentTimeMs_(clip->GetMediaStart()) {}

std::shared_ptr<Error> AudioEmptyClipReader::NextSample(std::shared_ptr<MediaSample>& sample) {
    sample.reset();
    // Same order of operations as the clip's own end, so the last frame ends exactly there.
    const double remaining =
        ((clip_->GetDuration() + clip_->GetMediaStart()) - clip_->GetEndCutscenes()) - currentTimeMs_;
    if (!(remaining > 0)) return nullptr;
    // The cast below drops fractions, so less than one sample left ends the gap. At 48000 Hz, 10
    // ms left gives 480 samples; 30 ms would give 1440 and is capped at 1024.
    double count = static_cast<double>(sampleRate_) * remaining / 1000;
    int32_t n = count >= kMaxFrameSamples ? kMaxFrameSamples : static_cast<int32_t>(count);
    if (n <= 0) return nullptr;

    auto frame = NewSilentAudioAVFrame(channelLayout_, sampleRate_, n, AV_SAMPLE_FMT_FLTP);
    if (!frame) return nullptr;
    const int64_t timeMs = std::llround(currentTimeMs_);
    frame->pts = timeMs;
    sample = std::make_shared<MediaSample>(frame);
    auto meta = sample->GetMeta();
    meta->trackName = clip_->GetTrackName();
    meta->clipIndex = clip_->GetIndex();
    meta->mediaTimeMs = timeMs;
    // Adds the unrounded length: 1024 samples at 48000 Hz last 21.333 ms, and adding 21 each time
    // would drift.
    currentTimeMs_ = static_cast<double>(n) * 1000 / sampleRate_ + currentTimeMs_;
    return nullptr;
}

void AudioEmptyClipReader::SetPosition(int64_t mediaTimeMs) { currentTimeMs_ = static_cast<double>(mediaTimeMs); }

void AudioEmptyClipReader::Reset() { currentTimeMs_ = clip_->GetMediaStart(); }

}  // namespace vel
