/*
 * Builds a silent span either from a bare length or from a source range whose speed segments, cut
 * by BuildSegments, decide the length.
 */
#include "editor2/preview2/EmptyClip.h"

#include "llog/llog.h"

namespace vel {

EmptyClip::EmptyClip(int64_t durationMs) { duration_ = static_cast<double>(durationMs); }

EmptyClip::EmptyClip(int64_t srcStartMs, int64_t srcEndMs, const std::vector<TimeScale>& timeScales,
                     int64_t endCutscenesMs)
    : timeScales_(timeScales), srcStart_(static_cast<double>(srcStartMs)), srcEnd_(static_cast<double>(srcEndMs)) {
    SegmentedRange range = BuildSegments(srcStart_, srcEnd_, timeScales_);
    if (!range.scalesValid) {
        LLOG(ERROR) << "time scales invalid";
        valid_ = false;
    }
    segments_ = std::move(range.segments);
    duration_ = range.duration;
    // Must follow the assignment of duration_, because the overlap is checked against the clip's
    // length.
    AddCutscenesAtEnd(static_cast<double>(endCutscenesMs));
}

std::string EmptyClip::DumpDesc() const {
    // A source start of 0 gives the plain base description, without source range or scales.
    if (srcStart_ == 0) return Clip::DumpDesc();
    return DumpBaseDesc() + FixedMediaRange() + "{src: " + FixedText(srcStart_) + "~" + FixedText(srcEnd_) + "}," +
           "{scale: " + DescribeScales(timeScales_) + "}";
}

}  // namespace vel
