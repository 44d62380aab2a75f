// A span of a media file (or of one file per lens of a dual-fisheye camera), optionally stretched
// or compressed by speed segments, with exact maps between media time and source time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor2/preview2/Clip.h"

namespace vel {

// Makes a loop-audio clip: the audio track builder repeats its range until the audio track is as
// long as the video track. It must be the last clip of its track and can have neither time scales
// nor an end cut-scene.
struct LoopAudioSetting {
    bool loop = false;
    // Source offset from the clip's start where the first repetition starts.
    int64_t firstClipTimeOffsetMs = 0;
};

class FileClip : public Clip {
public:
    FileClip(const std::vector<std::string>& uris, int64_t srcStartMs, int64_t srcEndMs, TrackType trackType,
             const std::vector<TimeScale>& timeScales, int64_t endCutscenesMs, double minScale, double volume,
             int64_t afadeInMs, int64_t afadeOutMs, const LoopAudioSetting& loopAudio = {});
    FileClip(const std::string& uri, int64_t srcStartMs, int64_t srcEndMs, TrackType trackType,
             const std::vector<TimeScale>& timeScales, int64_t endCutscenesMs, double minScale, double volume,
             int64_t afadeInMs, int64_t afadeOutMs, const LoopAudioSetting& loopAudio = {});
    FileClip(const FileClip&) = default;

    ClipType GetClipType() const override { return ClipType::FILE; }
    std::string DumpDesc() const override;

    TrackType GetTrackType() const { return trackType_; }
    // "a:0" for audio, "v:0" otherwise.
    std::string GetTrackSpecifier() const;
    std::string GetUri() const;
    void SetUri(const std::string& uri);
    std::vector<std::string> GetUris() const { return uris_; }
    bool IsDualFile() const { return uris_.size() >= 2; }
    // One copy per file, in file order; copy i keeps only file i.
    std::vector<std::shared_ptr<FileClip>> SplitByFile() const;
    int32_t GetFileIndex() const { return fileIndex_; }
    int32_t GetFileCount() const { return fileCount_; }

    bool IsLoopAudio() const { return loop_; }
    double GetFirstClipTimeOffset() const { return firstClipTimeOffset_; }

    void SetSeekSrcTime(double srcTimeMs);
    void ClearSeekSrcTime();

    double GetAccurateSrcStartTime() const { return srcStart_; }
    double GetAccurateSrcEndTime() const { return srcEnd_; }
    // The seek source time when set, else the source start.
    double GetAccurateReadStartTime() const;
    int64_t GetSrcStartTimeMs() const { return RoundMs(srcStart_); }
    int64_t GetSrcEndTimeMs() const { return RoundMs(srcEnd_); }
    int64_t GetReadStartTimeMs() const { return RoundMs(GetAccurateReadStartTime()); }

    // Source time where the clip's own part (before the end cut-scene) ends; the largest double
    // when that time cannot be mapped.
    double GetAccurateEndTimeMsExcludeECSInSrc() const;
    int64_t GetEndTimeMsExcludeECSInSrc() const;

    // Times up to 100 ms outside the clip are clamped to its edge; further out the map fails.
    bool AccurateMapMediaTimeToSrcTime(double mediaTimeMs, double* srcTimeMs) const;
    // Source times outside the clip are clamped; never fails on a valid clip.
    bool AccurateMapSrcTimeToMediaTime(double srcTimeMs, double* mediaTimeMs) const;
    // Whole-ms forms; failure gives INT64_MIN.
    int64_t MapMediaTimeToSrcTimeMs(int64_t mediaTimeMs) const;
    int64_t MapSrcTimeToMediaTimeMs(int64_t srcTimeMs) const;

    std::vector<TimeScale> GetTimeScales() const { return timeScales_; }
    std::vector<TimeScale> GetSegments() const { return segments_; }
    bool HasSameSegments(const FileClip& other) const;
    // Whether one of the caller's scales other than 1.0 contains the time.
    bool IsScaledAt(int64_t srcTimeMs) const;
    // Media length of the source span [srcTimeMs, srcTimeMs + srcLengthMs).
    double GetMediaDurationOfSrcRange(double srcTimeMs, double srcLengthMs) const;

    double GetMinScale() const { return minScale_; }
    double GetVolume() const { return volume_; }
    double GetAudioFadeIn() const { return afadeIn_; }
    double GetAudioFadeOut() const { return afadeOut_; }
    // Display duration of a sample in a segment faster than the minimum scale.
    bool GetMinDisplayDurationMs(int64_t srcTimeMs, double frameRate, int64_t* durationMs) const;
    // Media times at which the frame at mediaTimeMs is shown again inside a slowed segment with a
    // repeat rate, all before the next frame's media time.
    std::vector<int64_t> GetRepeatedSamplesMediaTime(int64_t srcTimeMs, int64_t mediaTimeMs, int64_t nextSrcTimeMs,
                                                     int64_t nextMediaTimeMs) const;

private:
    void Init();

    std::vector<std::string> uris_;
    double srcStart_;
    double srcEnd_;
    double seekSrcTime_;
    bool hasSeekSrcTime_ = false;
    TrackType trackType_;
    int32_t fileIndex_ = 0;
    int32_t fileCount_;
    std::vector<TimeScale> timeScales_;
    std::vector<TimeScale> segments_;
    bool loop_ = false;
    double firstClipTimeOffset_ = 0;
    double minScale_;
    double volume_;
    double afadeIn_;
    double afadeOut_;
};

}  // namespace vel
