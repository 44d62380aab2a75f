/*
 * Multiplies a frame counter by the step, so timestamps are exact multiples of it and no rounding
 * builds up; only the ms copy is rounded, to the nearest.
 */
#include "exporter/util/PtsManager.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace vel {
namespace {
constexpr AVRational kMs{1, 1000};
}  // namespace

// The time bases are copied through the pointers, which must not be null and need not outlive the
// call.
PtsManager::PtsManager(int32_t videoStep, const AVRational* videoTimeBase, int32_t audioStep,
                       const AVRational* audioTimeBase)
    : videoStep_(videoStep), audioStep_(audioStep), audioTimeBase_(*audioTimeBase), videoTimeBase_(*videoTimeBase) {}

int64_t PtsManager::NextVideoPts() {
    const int64_t pts = videoFrameCounter_++ * videoStep_;
    lastVideoTimeMs_ = av_rescale_q(pts, videoTimeBase_, kMs);
    return pts;
}

int64_t PtsManager::NextAudioPts() {
    const int64_t pts = audioFrameCounter_++ * audioStep_;
    lastAudioTimeMs_ = av_rescale_q(pts, audioTimeBase_, kMs);
    return pts;
}

int64_t PtsManager::VideoStepMs() const { return av_rescale_q(videoStep_, videoTimeBase_, kMs); }

}  // namespace vel
