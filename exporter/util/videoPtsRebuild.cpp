/*
 * Picks a timing rule for a source time from the speed segment that holds it. RebuildPtsTime
 * divides the segment's speed by the frame step and hands the time to the base class as a range
 * start, a plain continuation or a retimed frame. The setters keep the frame duration in step with
 * the rate and the time base.
 */
#include "exporter/util/videoPtsRebuild.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace vel {

VideoPtsRebuild::VideoPtsRebuild() : PtsRebuildBase("videopts", 1000, AVRational{1, 30000}) {}

void VideoPtsRebuild::SetTimeBase(const AVRational* timeBase) {
    timeBase_ = *timeBase;
    UpdateFrameDuration();
}

void VideoPtsRebuild::SetFps(float fps) {
    frameRate_ = fps;
    UpdateFrameDuration();
}

void VideoPtsRebuild::SetFrameRate(AVRational rate) {
    frameRate_ = static_cast<float>(av_q2d(rate));
    // At 30000/1001 fps in a 1/30000 time base this gives 1001 ticks. Set the time base first: a
    // later SetTimeBase recomputes the duration from the float rate and truncates instead of
    // rounding.
    frameDuration_ = static_cast<int32_t>(av_rescale_q(1, av_inv_q(rate), timeBase_));
}

void VideoPtsRebuild::SetRate(double frameStep) { frameStep_ = frameStep; }

int32_t VideoPtsRebuild::UpdateFrameDuration() {
    frameDuration_ = static_cast<int32_t>(static_cast<float>(timeBase_.den / timeBase_.num) / frameRate_);
    return frameDuration_;
}

std::shared_ptr<RebuildTime> VideoPtsRebuild::RebuildPtsTime(int64_t timeMs) {
    const int index = FindSegment(timeMs);
    if (index < 0) return nullptr;
    const RebuildSegment& segment = segments_[static_cast<size_t>(index)];
    const double ratio = static_cast<double>(segment.speed) / frameStep_;
    if (StartsRange(segment)) return StartRange(segment, timeMs, static_cast<float>(ratio));
    if (ratio == 1.0) return Continue(timeMs, static_cast<float>(ratio));
    // The cast truncates, so adding 0.3 rounds up from a fraction of about 0.7: at 30 fps a lag of
    // 50 ms is 1.5 frames and gives 1, a lag of 95 ms is 2.85 and gives 3.
    const auto frames = static_cast<int64_t>(static_cast<double>(frameRate_) * OutputLagMs(timeMs) / 1000.0 + 0.3);
    return Retime(timeMs, frames, static_cast<float>(ratio), ratio > 1.0);
}

}  // namespace vel
