// Silence for a gap on an audio track: planar float frames of at most 1024 samples, each stamped
// with its timeline time in milliseconds, up to the gap's end.
#pragma once

#include <cstdint>
#include <memory>

#include "editor2/MediaSample.h"
#include "editor2/preview2/EmptyClip.h"
#include "editor2/utils/Error.h"

namespace vel {

class AudioEmptyClipReader {
public:
    AudioEmptyClipReader(const std::shared_ptr<EmptyClip>& clip, int sampleRate, uint64_t channelLayout);

    // Always succeeds; the sample is empty once the gap is used up.
    std::shared_ptr<Error> NextSample(std::shared_ptr<MediaSample>& sample);
    // No bounds: a time past the gap ends it, one before it gives silence from there.
    void SetPosition(int64_t mediaTimeMs);
    void Reset();

    double GetPositionMs() const { return currentTimeMs_; }

private:
    std::shared_ptr<EmptyClip> clip_;
    int32_t sampleRate_;
    uint64_t channelLayout_;
    double currentTimeMs_;
};

}  // namespace vel
