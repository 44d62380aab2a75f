// One piece of a timeline track. Clips carry two time bases: media time (milliseconds on the
// timeline the play clock runs on) and source time (milliseconds inside the clip's own media).
// Clips are plain data: no threads, no lock. Only the track that holds a clip, the track readers
// and the transition preloader change one after construction.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vel {

enum class ClipType : int32_t { FILE = 1, EMPTY = 2, IMAGE = 3, MOTION = 4 };
// Writes the type's name; a value outside the table throws std::out_of_range.
void PrintClipType(std::ostream& out, ClipType type);
std::ostream& operator<<(std::ostream& out, ClipType type);

enum class TrackType : int32_t { VIDEO = 0, AUDIO = 1 };
// "VIDEO" for 0, "AUDIO" for anything else.
std::ostream& operator<<(std::ostream& out, TrackType type);

// One speed segment of a source range: scale is media ms per source ms (2.0 plays at half speed),
// repeatFps the rate at which a slowed segment repeats its current frame (0: none).
struct TimeScale {
    double scaleStartTimeMs = 0;
    double scaleEndTimeMs = 0;
    double scale = 1.0;
    double repeatFps = 0;
};

// Within 1e-6.
bool FloatEqual(double a, double b);
// Nearest whole millisecond, halves away from zero.
int64_t RoundMs(double ms);

class FileClip;

class Clip {
public:
    virtual ~Clip() = default;

    virtual ClipType GetClipType() const = 0;
    virtual std::string DumpDesc() const;

    // originDesc_ when set, else "<track>[<index>][<TYPE>]".
    std::string DumpBaseDesc() const;
    FileClip* AsFileClip();
    const FileClip* AsFileClip() const;

    // A length at or below 0 becomes 0; one longer than the clip is dropped to 0 with an ERROR line.
    void AddCutscenesAtEnd(double lengthMs);

    int32_t GetIndex() const { return index_; }
    std::string GetTrackName() const { return trackName_; }
    double GetMediaStart() const { return mediaStart_; }
    double GetDuration() const { return duration_; }
    double GetEndCutscenes() const { return endCutscenes_; }
    double GetStartCutscenes() const { return startCutscenes_; }
    bool IsValid() const { return valid_; }

    void SetIndex(int32_t index) { index_ = index; }
    void SetTrackName(const std::string& name) { trackName_ = name; }
    void SetMediaStart(double mediaStart) { mediaStart_ = mediaStart; }
    void SetEndCutscenes(double length) { endCutscenes_ = length; }
    void SetStartCutscenes(double length) { startCutscenes_ = length; }
    void SetOriginDesc(const std::string& desc) { originDesc_ = desc; }

protected:
    Clip() = default;
    Clip(const Clip&) = default;
    Clip& operator=(const Clip&) = default;

    // The media span "{media: start~end}," pieces share; fixed six decimals.
    std::string FixedMediaRange() const;
    // Aborts when the clip was never placed on a track.
    void CheckPlaced() const;

    int32_t index_ = -1;
    std::string trackName_;
    std::string originDesc_;
    double mediaStart_ = -1.0;
    double duration_ = 0;
    double endCutscenes_ = 0;
    double startCutscenes_ = 0;
    bool valid_ = true;
};

// Fixed notation with six decimals, the form of the clip descriptions.
std::string FixedText(double value);

// Source range cut into contiguous speed segments, shared by file and empty clips.
struct SegmentedRange {
    bool scalesValid = true;
    std::vector<TimeScale> segments;
    double duration = 0;
};
// The scales must be ordered, not overlap, lie inside [srcStart, srcEnd] and each start at or
// before its end; gaps between them become 1.0 segments.
SegmentedRange BuildSegments(double srcStart, double srcEnd, const std::vector<TimeScale>& scales);
// "{scale: s~e@Nx, ...},"-style list body: "start~end@scalex, " per scale.
std::string DescribeScales(const std::vector<TimeScale>& scales);

}  // namespace vel
