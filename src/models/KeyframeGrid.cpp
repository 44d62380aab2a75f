/*
 * Converts between times and frame numbers by rounding to the nearest, and finds the frame a
 * keyframe may take. Limits are turned into whole frames first, so place compares frames, not
 * milliseconds.
 */
#include "models/KeyframeGrid.h"

#include <algorithm>
#include <cmath>

namespace studio {

KeyframeGrid::KeyframeGrid(double frameRate) : rate_(frameRate > 0 && std::isfinite(frameRate) ? frameRate : 1000.0) {}

int64_t KeyframeGrid::frameAt(int64_t timeMs) const { return std::llround(double(timeMs) * rate_ / 1000.0); }

int64_t KeyframeGrid::timeOf(int64_t frame) const { return std::llround(double(frame) * 1000.0 / rate_); }

int64_t KeyframeGrid::nextFrameTime(int64_t timeMs) const { return timeOf(frameAt(timeMs) + 1); }

// Rounding may land before the time, so the loop steps on: at 25 frames per second, 50 ms rounds
// to frame 1 (40 ms) and gives frame 2.
int64_t KeyframeGrid::firstFrameFrom(int64_t timeMs) const {
    int64_t frame = frameAt(timeMs);
    while (timeOf(frame) < timeMs) ++frame;
    return frame;
}

int64_t KeyframeGrid::lastFrameUntil(int64_t timeMs) const {
    int64_t frame = frameAt(timeMs);
    while (timeOf(frame) > timeMs) --frame;
    return frame;
}

std::optional<int64_t> KeyframeGrid::place(int64_t timeMs, std::optional<int64_t> earlierNeighbour,
                                           std::optional<int64_t> laterNeighbour, int64_t earliestMs,
                                           int64_t latestMs) const {
    int64_t first = firstFrameFrom(earliestMs);
    int64_t last = lastFrameUntil(latestMs);
    // Neighbours at 40 and 200 ms at 25 frames per second leave frames 2 to 4, so 95 ms lands on
    // frame 2, at 80 ms.
    if (earlierNeighbour) first = std::max(first, frameAt(*earlierNeighbour) + 1);
    if (laterNeighbour) last = std::min(last, frameAt(*laterNeighbour) - 1);
    if (first > last) return std::nullopt;
    return timeOf(std::clamp(frameAt(timeMs), first, last));
}

}  // namespace studio
