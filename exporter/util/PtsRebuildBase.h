// What the video and audio timestamp rebuilders share: the speed segments of a clip, the running
// output timestamp and the range that the current segment started.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

namespace vel {

struct RebuildSegment {
    int32_t id = 0;
    float speed = 0;    // duration factor: 2.0 plays at half speed
    int64_t start = 0;  // ms, inclusive
    int64_t end = 0;    // ms, inclusive
};

// How one decoded unit lands on the output timeline.
struct RebuildTime {
    float ratio = 0;  // video: speed over the frame step; audio: the speed
    float speed = 0;
    std::vector<int64_t> timestamps;  // in the rebuilder's time base; empty when dropped
};

class PtsRebuildBase {
public:
    void AddSegment(float speed, int64_t start, int64_t end);
    void SetLogEnabled(bool enabled) { logEnabled_ = enabled; }
    // Counter times frame duration, formed in 64 bits so that long clips keep rising.
    int64_t NextPts();

protected:
    explicit PtsRebuildBase(const char* logTag, int32_t frameDuration, AVRational timeBase);

    int64_t ToMs(int64_t pts) const;
    // Index of the first segment from `from` on that holds `timeMs`, or -1.
    int FindSegment(int64_t timeMs, size_t from = 0) const;
    bool StartsRange(const RebuildSegment& segment) const;
    // Resynchronises on the segment: one timestamp, new origins.
    std::shared_ptr<RebuildTime> StartRange(const RebuildSegment& segment, int64_t timeMs, float ratio);
    // How far, in ms, the stretched source time has run ahead of the output time.
    double OutputLagMs(int64_t timeMs) const;
    // The answer of the stretch and speed paths for `frames` output periods.
    std::shared_ptr<RebuildTime> Retime(int64_t timeMs, int64_t frames, float ratio, bool stretch);
    // Same segment at normal pace: the next timestamp.
    std::shared_ptr<RebuildTime> Continue(int64_t timeMs, float ratio);
    void LogChange(int64_t timeMs, int64_t pts) const;

    const char* logTag_;
    bool logEnabled_ = false;
    int32_t frameCounter_ = 0;
    int32_t frameDuration_;
    int64_t lastPts_ = 0;
    int64_t rangeOutputOriginMs_ = 0;
    int64_t rangeInputOriginMs_ = 0;
    AVRational timeBase_;
    RebuildSegment current_;
    std::vector<RebuildSegment> segments_;
};

}  // namespace vel
