// The export job's running output timestamps: every written video and audio frame takes the next
// one, and the last of each, in ms, tells how far the output has come.
#pragma once

#include <atomic>
#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

namespace vel {

class PtsManager {
public:
    PtsManager(int32_t videoStep, const AVRational* videoTimeBase, int32_t audioStep, const AVRational* audioTimeBase);

    int64_t NextVideoPts();
    int64_t NextAudioPts();
    int64_t VideoTimeMs() const { return lastVideoTimeMs_.load(); }
    int64_t AudioTimeMs() const { return lastAudioTimeMs_.load(); }
    int64_t VideoStepMs() const;

private:
    std::atomic<int64_t> lastVideoTimeMs_{0};
    std::atomic<int64_t> lastAudioTimeMs_{0};
    int64_t videoFrameCounter_ = 0;
    int64_t audioFrameCounter_ = 0;
    int32_t videoStep_;
    int32_t audioStep_;
    AVRational audioTimeBase_;
    AVRational videoTimeBase_;
};

}  // namespace vel
