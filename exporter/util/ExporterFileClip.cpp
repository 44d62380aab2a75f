/*
 * Turns a clip's speed segments into a list without gaps over its range and derives the output
 * length from it. Both constructors go through normalizeSegments, so getDuration and
 * getSegmentsWithFactor see the factor 1.0 fillers as ordinary segments. A clip from 0 to 5000
 * with {2.0, 1000, 2000} gets fillers 0 to 1000 and 2000 to 5000 and lasts 1000 + 2000 + 3000 =
 * 6000 ms.
 */
#include "exporter/util/ExporterFileClip.h"

#include <algorithm>
#include <utility>

namespace vel {

std::vector<SpeedSegment> normalizeSegments(std::vector<SpeedSegment> segments, int64_t start, int64_t end) {
    std::vector<SpeedSegment> result;
    if (segments.empty()) {
        result.push_back({1.0, start, end});
        return result;
    }
    std::sort(segments.begin(), segments.end(),
              [](const SpeedSegment& a, const SpeedSegment& b) { return a.start < b.start; });
    if (start < segments.front().start) result.push_back({1.0, start, segments.front().start});
    // Starting from the first segment's own end keeps the loop from adding a second filler before
    // it.
    int64_t previousEnd = segments.front().end;
    for (const SpeedSegment& segment : segments) {
        if (previousEnd < segment.start) result.push_back({1.0, previousEnd, segment.start});
        previousEnd = segment.end;
        result.push_back(segment);
    }
    if (segments.back().end < end) result.push_back({1.0, segments.back().end, end});
    return result;
}

ExporterFileClip::ExporterFileClip(std::vector<std::string> files, int64_t start, int64_t end,
                                   std::vector<SpeedSegment> segments)
    : start(start),
      end(end),
      speedSegments(normalizeSegments(std::move(segments), start, end)),
      files(std::move(files)) {}

ExporterFileClip::ExporterFileClip(const std::string& path, int64_t start, int64_t end,
                                   std::vector<SpeedSegment> segments)
    : ExporterFileClip(std::vector<std::string>{path}, start, end, std::move(segments)) {}

int64_t ExporterFileClip::getDuration() const {
    int64_t total = 0;
    for (const SpeedSegment& segment : speedSegments) {
        // Segments may reach past the clip, so only their overlap counts; one that starts exactly
        // at the clip's end passes this test but adds 0.
        if (segment.start > end || segment.end <= start) continue;
        const int64_t overlap = std::min(segment.end, end) - std::max(segment.start, start);
        total = static_cast<int64_t>(static_cast<double>(overlap) * segment.factor + static_cast<double>(total));
    }
    return total;
}

std::vector<SpeedSegment> ExporterFileClip::getSegmentsWithFactor(double factor) const {
    std::vector<SpeedSegment> matching;
    for (const SpeedSegment& segment : speedSegments) {
        if (segment.factor == factor) matching.push_back(segment);
    }
    return matching;
}

}  // namespace vel
