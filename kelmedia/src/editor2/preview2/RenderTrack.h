// An ordered list of clips of one kind laid end to end on the media timeline: each clip starts
// where the previous clip's own part ends, so neighbours overlap by the previous clip's end
// cut-scene. Every public operation takes the track's recursive lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor2/preview2/Clip.h"

namespace vel {

class RenderTrack {
public:
    // Named "vtrack_N" or "atrack_N" from one process-wide counter.
    explicit RenderTrack(TrackType type);
    // A caller's name; the counter is untouched.
    RenderTrack(TrackType type, const std::string& name);

    RenderTrack(const RenderTrack&) = delete;
    RenderTrack& operator=(const RenderTrack&) = delete;

    // Places the clip after the last one; answers its index.
    int32_t AddClip(const std::shared_ptr<Clip>& clip);
    // A bad index is a failed check.
    std::shared_ptr<Clip> GetClip(int32_t index);
    int32_t GetClipCount();
    TrackType GetTrackType() const { return type_; }
    std::string GetName();
    // Sum over the clips of their duration minus their end cut-scene.
    double GetDuration();
    int64_t GetDurationMs();
    void SetVolume(double volume);
    double GetVolume();

    bool IsValid();
    void Relayout();
    // Sets the clips' start overlaps and drops the last clip's end cut-scene.
    void BuildVideoRenderTrack();
    // Replaces a trailing loop-audio clip by plain copies of its range up to targetDurationMs.
    void BuildAudoTrack(double targetDurationMs);
    // Logs the track and its clips at INFO.
    void DumpDesc();

    // Media times up to 100 ms outside the track are clamped to its edge. Inside a transition
    // overlap a time belongs to the next clip.
    bool AccurateMapMediaTimeToSrcTime(double mediaTimeMs, int32_t* clipIndex, double* srcTimeMs);
    bool AccurateMapSrcTimeToMediaTime(int32_t clipIndex, double srcTimeMs, double* mediaTimeMs);
    bool AccurateMapMediaTimeToSrcTimeLocked(double mediaTimeMs, int32_t* clipIndex, double* srcTimeMs);
    bool AccurateMapSrcTimeToMediaTimeLocked(int32_t clipIndex, double srcTimeMs, double* mediaTimeMs);
    // Whole-ms forms; the source time is clamped to the clip.
    bool MapMediaTimeToSrcTimeMs(int64_t mediaTimeMs, int32_t* clipIndex, int64_t* srcTimeMs);
    bool MapSrcTimeToMediaTimeMs(int32_t clipIndex, int64_t srcTimeMs, int64_t* mediaTimeMs);

private:
    std::string Describe();

    std::recursive_mutex mutex_;
    const TrackType type_;
    std::vector<std::shared_ptr<Clip>> clips_;
    std::string name_;
    double volume_ = 1.0;
    bool valid_ = true;
};

}  // namespace vel
