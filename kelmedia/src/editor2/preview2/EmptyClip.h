// A silent, empty span of the timeline.
#pragma once

#include <cstdint>
#include <vector>

#include "editor2/preview2/Clip.h"

namespace vel {

class EmptyClip : public Clip {
public:
    explicit EmptyClip(int64_t durationMs);
    // Segments and duration are built like a file clip's; an empty range is not an error here.
    EmptyClip(int64_t srcStartMs, int64_t srcEndMs, const std::vector<TimeScale>& timeScales, int64_t endCutscenesMs);
    EmptyClip(const EmptyClip&) = default;

    ClipType GetClipType() const override { return ClipType::EMPTY; }
    std::string DumpDesc() const override;

    std::vector<TimeScale> GetTimeScales() const { return timeScales_; }
    std::vector<TimeScale> GetSegments() const { return segments_; }

private:
    std::vector<TimeScale> timeScales_;
    std::vector<TimeScale> segments_;
    double srcStart_ = 0;
    double srcEnd_ = 0;
};

}  // namespace vel
