// Where keyframes may lie: on frame times, each on a frame of its own, so that every keyframe has a
// picture and a timeline marker of its own. Frame k lies at k × 1000 / rate ms, rounded; without a
// known frame rate the frames are milliseconds. The timeline's drags and a project's reading follow
// this one rule.
#pragma once

#include <cstdint>
#include <optional>

namespace studio {

class KeyframeGrid {
public:
    // A rate of 0 or less: a grid of milliseconds.
    explicit KeyframeGrid(double frameRate);

    // The frame nearest the time, and a frame's time.
    int64_t frameAt(int64_t timeMs) const;
    int64_t timeOf(int64_t frame) const;
    // The time of the first frame after the one at `timeMs`.
    int64_t nextFrameTime(int64_t timeMs) const;

    // The frame time nearest `timeMs` on a frame of its own between the neighbours (each absent at
    // an end), no earlier than `earliestMs` and no later than `latestMs`; none when no frame fits.
    std::optional<int64_t> place(int64_t timeMs, std::optional<int64_t> earlierNeighbour,
                                 std::optional<int64_t> laterNeighbour, int64_t earliestMs, int64_t latestMs) const;

private:
    // The first frame at or after the time, and the last at or before it.
    int64_t firstFrameFrom(int64_t timeMs) const;
    int64_t lastFrameUntil(int64_t timeMs) const;

    double rate_;
};

}  // namespace studio
