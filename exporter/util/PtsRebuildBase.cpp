/*
 * Supplies the steps from which a rebuilder answers one unit: FindSegment picks the segment,
 * StartsRange tells whether it is newly entered, and StartRange, Continue or Retime then issues
 * the timestamps. These all come from NextPts, so the output has no holes even where units are
 * dropped or segments change. StartRange has to come first for a segment, since the other steps
 * work with the speed and origins it stores.
 */
#include "exporter/util/PtsRebuildBase.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include "llog/llog.h"

namespace vel {

PtsRebuildBase::PtsRebuildBase(const char* logTag, int32_t frameDuration, AVRational timeBase)
    : logTag_(logTag), frameDuration_(frameDuration), timeBase_(timeBase) {}

// The id is the index in the list, so two segments of equal speed still count as different ranges.
void PtsRebuildBase::AddSegment(float speed, int64_t start, int64_t end) {
    RebuildSegment segment;
    segment.id = static_cast<int32_t>(segments_.size());
    segment.speed = speed;
    segment.start = start;
    segment.end = end;
    segments_.push_back(segment);
}

int64_t PtsRebuildBase::NextPts() {
    const int64_t pts = static_cast<int64_t>(frameCounter_) * frameDuration_;
    lastPts_ = pts;
    ++frameCounter_;
    return pts;
}

int64_t PtsRebuildBase::ToMs(int64_t pts) const { return av_rescale_q(pts, timeBase_, AVRational{1, 1000}); }

// Both ends are inclusive, so a time on a shared boundary matches two segments; the one added
// first wins unless `from` starts behind it.
int PtsRebuildBase::FindSegment(int64_t timeMs, size_t from) const {
    for (size_t i = from; i < segments_.size(); ++i) {
        if (segments_[i].start <= timeMs && timeMs <= segments_[i].end) return static_cast<int>(i);
    }
    return -1;
}

// The counter test is needed because current_ begins with id 0, the same as the first segment's.
bool PtsRebuildBase::StartsRange(const RebuildSegment& segment) const {
    return frameCounter_ == 0 || segment.id != current_.id;
}

std::shared_ptr<RebuildTime> PtsRebuildBase::StartRange(const RebuildSegment& segment, int64_t timeMs, float ratio) {
    const int64_t pts = NextPts();
    rangeOutputOriginMs_ = ToMs(pts);
    rangeInputOriginMs_ = timeMs;
    current_ = segment;
    if (logEnabled_) {
        LLOG(INFO) << logTag_ << " range:" << segment.id;
        LLOG(INFO) << logTag_ << " rate :" << segment.speed;
        LogChange(timeMs, pts);
    }
    auto result = std::make_shared<RebuildTime>();
    result->ratio = ratio;
    result->speed = segment.speed;
    result->timestamps.push_back(pts);
    return result;
}

// With speed 2.0, both origins at 0 and the last timestamp at 0, a unit at 33 ms gives 33 * 2 - 0
// = 66 ms still to fill.
double PtsRebuildBase::OutputLagMs(int64_t timeMs) const {
    const double lastMs = static_cast<double>(ToMs(lastPts_));
    return static_cast<double>(timeMs - rangeInputOriginMs_) * static_cast<double>(current_.speed) -
           (lastMs - static_cast<double>(rangeOutputOriginMs_));
}

std::shared_ptr<RebuildTime> PtsRebuildBase::Retime(int64_t timeMs, int64_t frames, float ratio, bool stretch) {
    auto result = std::make_shared<RebuildTime>();
    result->ratio = ratio;
    result->speed = current_.speed;
    if (stretch) {
        // Stretching issues `frames` timestamps but at least one: 3 gives two here and one below,
        // 0 or less just the one below.
        for (int64_t i = 0; i + 1 < frames; ++i) result->timestamps.push_back(NextPts());
        result->timestamps.push_back(NextPts());
        if (logEnabled_) {
            LLOG(INFO) << logTag_ << " insert:" << result->timestamps.size() << "  " << timeMs << " -> "
                       << ToMs(result->timestamps.front()) << " , " << ToMs(result->timestamps.back());
        }
        return result;
    }
    // A dropped unit is answered with an empty list, not null, and leaves the counter as it is.
    if (frames < 1) {
        if (logEnabled_) LLOG(INFO) << logTag_ << " discard:" << timeMs;
        return result;
    }
    result->timestamps.push_back(NextPts());
    if (logEnabled_) LLOG(INFO) << logTag_ << " speed:" << timeMs << "->" << ToMs(result->timestamps.back());
    return result;
}

std::shared_ptr<RebuildTime> PtsRebuildBase::Continue(int64_t timeMs, float ratio) {
    auto result = std::make_shared<RebuildTime>();
    result->ratio = ratio;
    result->speed = current_.speed;
    result->timestamps.push_back(NextPts());
    LogChange(timeMs, result->timestamps.back());
    return result;
}

void PtsRebuildBase::LogChange(int64_t timeMs, int64_t pts) const {
    if (logEnabled_) LLOG(INFO) << logTag_ << " change:" << timeMs << "->" << ToMs(pts);
}

}  // namespace vel
