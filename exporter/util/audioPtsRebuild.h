// The audio counterpart of VideoPtsRebuild: audio frames of a fixed sample count are kept,
// dropped or repeated so that the clip's audio follows its speed segments.
#pragma once

#include "exporter/util/PtsRebuildBase.h"

namespace vel {

class AudioPtsRebuild : public PtsRebuildBase {
public:
    AudioPtsRebuild();

    void SetTimeBase(const AVRational* timeBase);
    // Values that are not above 0 leave the current ones.
    void SetFormat(int32_t samplesPerFrame, int32_t sampleRate);
    int32_t UpdateFrameDuration();
    // Null when no segment holds the time, and for a unit that the speed drops.
    std::shared_ptr<RebuildTime> RebuildPtsTime(int64_t timeMs);

private:
    double frameLengthMs_ = 1024.0 * 1000.0 / 48000.0;
    int32_t samplesPerFrame_ = 1024;
    int32_t sampleRate_ = 48000;
};

}  // namespace vel
