/*
 * Answers an audio unit by comparing its stretched source time with the output already issued,
 * measured in frame lengths. SetTimeBase and SetFormat both refresh the frame duration, from which
 * NextPts forms the timestamps.
 */
#include "exporter/util/audioPtsRebuild.h"

#include "llog/llog.h"

namespace vel {

AudioPtsRebuild::AudioPtsRebuild() : PtsRebuildBase("audiopts", 1024, AVRational{1, 48000}) {}

void AudioPtsRebuild::SetTimeBase(const AVRational* timeBase) {
    timeBase_ = *timeBase;
    UpdateFrameDuration();
}

void AudioPtsRebuild::SetFormat(int32_t samplesPerFrame, int32_t sampleRate) {
    if (samplesPerFrame > 0) samplesPerFrame_ = samplesPerFrame;
    if (sampleRate > 0) sampleRate_ = sampleRate;
    UpdateFrameDuration();
}

int32_t AudioPtsRebuild::UpdateFrameDuration() {
    frameLengthMs_ = static_cast<double>(samplesPerFrame_) * 1000.0 / sampleRate_;
    frameDuration_ =
        static_cast<int32_t>(static_cast<double>(samplesPerFrame_) / sampleRate_ * timeBase_.den / timeBase_.num);
    return frameDuration_;
}

std::shared_ptr<RebuildTime> AudioPtsRebuild::RebuildPtsTime(int64_t timeMs) {
    for (int index = FindSegment(timeMs); index >= 0; index = FindSegment(timeMs, static_cast<size_t>(index) + 1)) {
        const RebuildSegment& segment = segments_[static_cast<size_t>(index)];
        if (StartsRange(segment)) return StartRange(segment, timeMs, segment.speed);
        if (segment.speed == 1.0f) return Continue(timeMs, segment.speed);
        // Adding 0.3 lets a frame count from 0.7 of its length on. At speed 0.5 and 48 kHz, with
        // the range begun at 0, a unit at 21 ms gives 10.5 / 21.33 + 0.3 = 0.79, so 0 frames; one
        // at 42 ms gives 1.28, so 1.
        const auto frames = static_cast<int64_t>(OutputLagMs(timeMs) / frameLengthMs_ + 0.3);
        if (segment.speed < 1.0f && frames < 1) {
            if (logEnabled_) LLOG(INFO) << "audiopts discard:" << timeMs;
            // A unit dropped on a shared boundary may still open the next segment, so the search
            // goes on; null follows only when no later one holds the time.
            continue;
        }
        return Retime(timeMs, frames, segment.speed, segment.speed > 1.0f);
    }
    return nullptr;
}

}  // namespace vel
