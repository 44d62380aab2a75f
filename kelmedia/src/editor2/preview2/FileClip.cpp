/*
 * Maps times between a file clip's source range and its place on the media timeline by walking the
 * contiguous speed segments that Init stores at construction. Both maps count from mediaStart_, so
 * the clip must be placed on its track before their results mean anything. The whole-millisecond
 * forms, the source end before the cut-scene and the repeat times build on these two maps. An
 * invalid clip fails both, which keeps the walk away from an empty segment list. A seek time
 * replaces only the read start; the range, the segments and the maps stay as they are.
 */
#include "editor2/preview2/FileClip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

#include "llog/llog.h"

namespace vel {

namespace {
constexpr int64_t kFailedMs = std::numeric_limits<int64_t>::min();
constexpr double kRoundToEdgeMs = 100;
}  // namespace

FileClip::FileClip(const std::vector<std::string>& uris, int64_t srcStartMs, int64_t srcEndMs, TrackType trackType,
                   const std::vector<TimeScale>& timeScales, int64_t endCutscenesMs, double minScale, double volume,
                   int64_t afadeInMs, int64_t afadeOutMs, const LoopAudioSetting& loopAudio)
    : uris_(uris),
      srcStart_(static_cast<double>(srcStartMs)),
      srcEnd_(static_cast<double>(srcEndMs)),
      seekSrcTime_(std::numeric_limits<double>::lowest()),
      trackType_(trackType),
      fileCount_(static_cast<int32_t>(uris.size())),
      timeScales_(timeScales),
      loop_(loopAudio.loop),
      firstClipTimeOffset_(static_cast<double>(loopAudio.firstClipTimeOffsetMs)),
      minScale_(minScale),
      volume_(volume),
      afadeIn_(static_cast<double>(afadeInMs)),
      afadeOut_(static_cast<double>(afadeOutMs)) {
    // The requested overlap is visible to the loop check; AddCutscenesAtEnd settles it below.
    endCutscenes_ = static_cast<double>(endCutscenesMs);
    // Has to run before AddCutscenesAtEnd, which measures the overlap against the duration_ set
    // here.
    Init();
    AddCutscenesAtEnd(static_cast<double>(endCutscenesMs));
}

FileClip::FileClip(const std::string& uri, int64_t srcStartMs, int64_t srcEndMs, TrackType trackType,
                   const std::vector<TimeScale>& timeScales, int64_t endCutscenesMs, double minScale, double volume,
                   int64_t afadeInMs, int64_t afadeOutMs, const LoopAudioSetting& loopAudio)
    : FileClip(std::vector<std::string>{uri}, srcStartMs, srcEndMs, trackType, timeScales, endCutscenesMs, minScale,
               volume, afadeInMs, afadeOutMs, loopAudio) {}

// A failed check logs and clears valid_ but does not stop the others, so one pass can report
// several problems. The object still exists afterwards, and callers learn of the failure through
// IsValid or a failing map.
void FileClip::Init() {
    if (loop_) {
        if (endCutscenes_ > 0) {
            LLOG(ERROR) << "loop audio clip can't have set cutscenes";
            valid_ = false;
        }
        if (!timeScales_.empty()) {
            LLOG(ERROR) << "loop audio clip can't have timesacles";
            valid_ = false;
        }
        // With a source range of 2000~5000 the offset may be 0 to 3000, both included; 3001 would
        // start the first repetition past srcEnd_.
        if (firstClipTimeOffset_ < 0 || srcEnd_ < firstClipTimeOffset_ + srcStart_) {
            LLOG(ERROR) << "loop audio clip, first clip time offset invalid";
            valid_ = false;
        }
    }
    SegmentedRange range = BuildSegments(srcStart_, srcEnd_, timeScales_);
    if (!range.scalesValid) {
        LLOG(ERROR) << "time scales invalid";
        valid_ = false;
    }
    segments_ = std::move(range.segments);
    // The media-to-source map reads segments_.back(), so a clip without segments must count as
    // invalid.
    if (segments_.empty()) valid_ = false;
    duration_ = range.duration;
}

std::string FileClip::DumpDesc() const {
    std::ostringstream out;
    // The second range stops where the end cut-scene begins: a clip at 1000 with length 4000 and
    // an overlap of 500 prints 1000~4500 there.
    out << DumpBaseDesc() << FixedMediaRange() << "{media excluded end cutscenes: " << FixedText(mediaStart_) << "~"
        << FixedText(mediaStart_ + duration_ - endCutscenes_) << "},"
        << "{src: " << FixedText(srcStart_) << "~" << FixedText(srcEnd_) << "},"
        << "{scale: " << DescribeScales(timeScales_) << "},"
        << "{end cutscenes duration: " << FixedText(endCutscenes_) << "},"
        << "{min scale: " << FixedText(minScale_) << "},";
    if (trackType_ == TrackType::AUDIO) {
        out << "{volume: " << FixedText(volume_) << "},"
            << "{afade in: " << FixedText(afadeIn_) << ", out: " << FixedText(afadeOut_) << "},"
            << "{loop: " << (loop_ ? 1 : 0) << "}";
    }
    out << "{uri: ";
    for (size_t i = 0; i < uris_.size(); ++i) out << (i ? ", " : "") << uris_[i];
    out << " }";
    return out.str();
}

std::string FileClip::GetTrackSpecifier() const { return trackType_ == TrackType::AUDIO ? "a:0" : "v:0"; }

std::string FileClip::GetUri() const { return uris_.empty() ? std::string() : uris_.front(); }

// Changes the first file only; further files of the clip keep their uris.
void FileClip::SetUri(const std::string& uri) {
    if (uris_.empty())
        uris_.push_back(uri);
    else
        uris_.front() = uri;
}

// Each copy keeps the fileCount_ of the whole clip next to its own fileIndex_, so a sample can
// still tell which of how many files it came from although uris_ then holds one entry. The copies
// are independent: placing or seeking this clip later does not reach them.
std::vector<std::shared_ptr<FileClip>> FileClip::SplitByFile() const {
    std::vector<std::shared_ptr<FileClip>> clips;
    for (size_t i = 0; i < uris_.size(); ++i) {
        auto clip = std::make_shared<FileClip>(*this);
        clip->uris_ = {uris_[i]};
        clip->fileIndex_ = static_cast<int32_t>(i);
        clips.push_back(clip);
    }
    return clips;
}

void FileClip::SetSeekSrcTime(double srcTimeMs) {
    seekSrcTime_ = srcTimeMs;
    hasSeekSrcTime_ = true;
}

void FileClip::ClearSeekSrcTime() {
    hasSeekSrcTime_ = false;
    seekSrcTime_ = std::numeric_limits<double>::lowest();
}

// The flag decides, not the stored value, so a seek to 0 counts as a seek.
double FileClip::GetAccurateReadStartTime() const { return hasSeekSrcTime_ ? seekSrcTime_ : srcStart_; }

// Maps the media time at which the end cut-scene begins back to source time. A clip placed at 1000
// with source 0~2000 at scale 2.0 is 4000 long; with an overlap of 1000 the cut-scene begins at
// media 4000, which is source 1500.
double FileClip::GetAccurateEndTimeMsExcludeECSInSrc() const {
    // Without an overlap no map is needed, so this path also works on a clip that is not placed
    // yet, where the map below would abort.
    if (endCutscenes_ == 0) return srcEnd_;
    double src = 0;
    if (!AccurateMapMediaTimeToSrcTime(mediaStart_ + duration_ - endCutscenes_, &src)) {
        LLOG(ERROR) << "GetAccurateEndTimeMsExcludeECSInSrc failed, end cutscene time: " << endCutscenes_
                    << ", duration beside end cut scenes: " << duration_;
        // The frame reader takes this as no limit and then stops only at the end of the stream.
        return DBL_MAX;
    }
    return src;
}

int64_t FileClip::GetEndTimeMsExcludeECSInSrc() const { return RoundMs(GetAccurateEndTimeMsExcludeECSInSrc()); }

bool FileClip::AccurateMapMediaTimeToSrcTime(double x, double* srcTimeMs) const {
    // Comes before the placement check, so an invalid clip gets false instead of an abort.
    if (!valid_) return false;
    CheckPlaced();
    const double start = mediaStart_;
    const double end = start + duration_;
    // For a clip at media 1000~3000, the times 900 and 3100 are still clamped to an edge, while
    // 899 and 3101 fail and leave the output untouched.
    if (x < start - kRoundToEdgeMs || x > end + kRoundToEdgeMs) {
        LLOG(ERROR) << "FileClip: map media time " << x << " failed, clip media time range: " << start << "~" << end;
        return false;
    }
    if (x < start) {
        LLOG(INFO) << "file clip: map media time to src time, round media time to file clip start time: " << x << " -> "
                   << start;
        *srcTimeMs = srcStart_;
        return true;
    }
    if (x > end) {
        LLOG(INFO) << "file clip: map media time to src time, round media time to file clip end time: " << x << " -> "
                   << end;
        *srcTimeMs = srcEnd_;
        return true;
    }
    // Used when rounding in the running sum leaves x slightly above the end of the last segment.
    double result = segments_.back().scaleEndTimeMs;
    double acc = start;
    for (const auto& segment : segments_) {
        const double d = acc + (segment.scaleEndTimeMs - segment.scaleStartTimeMs) * segment.scale;
        // Take a clip at media 500 with segments 0~1000 at 2.0 and 1000~3000 at 1.0. Media 3000 is
        // past the first segment's end at 2500, so the second gives (3000 - 2500) / 1.0 + 1000 =
        // 1500. A time on a shared edge is settled by the earlier segment, and the later one would
        // give the same source time.
        if (x <= d) {
            result = (x - acc) / segment.scale + segment.scaleStartTimeMs;
            break;
        }
        acc = d;
    }
    *srcTimeMs = std::min(std::max(result, srcStart_), srcEnd_);
    return true;
}

bool FileClip::AccurateMapSrcTimeToMediaTime(double s, double* mediaTimeMs) const {
    if (!valid_) return false;
    if (s < srcStart_) {
        *mediaTimeMs = mediaStart_;
        LLOG(INFO) << "FileClip: map src time to media time " << FixedText(s)
                   << ", clip start time in src: " << FixedText(srcStart_)
                   << ", clamp to use clip start src time to map, mapped to: " << FixedText(*mediaTimeMs);
        return true;
    }
    if (s > srcEnd_) {
        *mediaTimeMs = mediaStart_ + duration_;
        LLOG(INFO) << "FileClip: map src time to media time " << FixedText(s)
                   << ", clip end time in src: " << FixedText(srcEnd_)
                   << ", clamp to clip end src time to map, mapped to: " << FixedText(*mediaTimeMs);
        return true;
    }
    // Adds whole segments until the one holding s, then the part of it before s. In the clip at
    // media 500 with segments 0~1000 at 2.0 and 1000~3000 at 1.0, source 1500 gives 500 + 2000 +
    // 500 = 3000.
    double acc = mediaStart_;
    for (const auto& segment : segments_) {
        if (s <= segment.scaleEndTimeMs) {
            acc += (s - segment.scaleStartTimeMs) * segment.scale;
            break;
        }
        acc += (segment.scaleEndTimeMs - segment.scaleStartTimeMs) * segment.scale;
    }
    *mediaTimeMs = std::min(std::max(acc, mediaStart_), mediaStart_ + duration_);
    return true;
}

int64_t FileClip::MapMediaTimeToSrcTimeMs(int64_t mediaTimeMs) const {
    double src = 0;
    if (!AccurateMapMediaTimeToSrcTime(static_cast<double>(mediaTimeMs), &src)) return kFailedMs;
    return std::max(RoundMs(src), RoundMs(srcStart_));
}

int64_t FileClip::MapSrcTimeToMediaTimeMs(int64_t srcTimeMs) const {
    double media = 0;
    if (!AccurateMapSrcTimeToMediaTime(static_cast<double>(srcTimeMs), &media)) return kFailedMs;
    return RoundMs(media);
}

// Compares ranges and speeds; repeatFps is not part of the comparison, so clips that differ only
// in repeat rate count as equal.
bool FileClip::HasSameSegments(const FileClip& other) const {
    if (segments_.size() != other.segments_.size()) return false;
    for (size_t i = 0; i < segments_.size(); ++i) {
        const TimeScale& a = segments_[i];
        const TimeScale& b = other.segments_[i];
        if (!FloatEqual(a.scaleStartTimeMs, b.scaleStartTimeMs) || !FloatEqual(a.scaleEndTimeMs, b.scaleEndTimeMs) ||
            !FloatEqual(a.scale, b.scale))
            return false;
    }
    return true;
}

bool FileClip::IsScaledAt(int64_t srcTimeMs) const {
    const double t = static_cast<double>(srcTimeMs);
    for (const auto& scale : timeScales_) {
        // The range is half open, so on the shared edge of two scales the later one decides.
        if (scale.scaleStartTimeMs <= t && t < scale.scaleEndTimeMs && std::fabs(scale.scale - 1.0) > 1e-6) return true;
    }
    return false;
}

double FileClip::GetMediaDurationOfSrcRange(double a, double len) const {
    // A span that is not fully inside the source range, or has no length, is returned at its own
    // length, as if it were unscaled.
    if (a < srcStart_ || a + len > srcEnd_ || len <= 0) return len;
    if (segments_.empty()) return 0;
    const double c = a + len;
    double sum = 0;
    for (size_t i = 0; i < segments_.size(); ++i) {
        const TimeScale& segment = segments_[i];
        if (segment.scaleEndTimeMs <= a) continue;
        const double m = std::min(segment.scaleEndTimeMs, c);
        // The start a moves forward to the end of each counted piece, so nothing is counted twice.
        // With segments 0~1000 at 2.0 and 1000~3000 at 1.0, a span of 200 from 900 gives 100 * 2.0
        // + 100 * 1.0 = 300.
        sum += (m - a) * segment.scale;
        a = m;
        if (segment.scaleEndTimeMs >= c) break;
        // Whatever still lies past the last segment counts at normal speed.
        if (i + 1 == segments_.size()) sum += c - m;
    }
    return sum;
}

bool FileClip::GetMinDisplayDurationMs(int64_t srcTimeMs, double frameRate, int64_t* durationMs) const {
    // A minimum scale of 0 turns the limit off.
    if (minScale_ == 0) return false;
    const double t = static_cast<double>(srcTimeMs);
    if (t < srcStart_ || t > srcEnd_) return false;
    for (const auto& segment : segments_) {
        // A time on a shared edge belongs to the earlier segment here, unlike in IsScaledAt.
        if (segment.scaleEndTimeMs < t) continue;
        // A smaller scale plays faster. With a minimum of 0.5, a segment at 0.25 gets a duration,
        // at 25 fps 1000 / (25 / 0.5) = 20 ms, while one at 0.5 gets none.
        if (minScale_ <= segment.scale) return false;
        *durationMs = static_cast<int64_t>(1000 / (frameRate / minScale_));
        return true;
    }
    return false;
}

std::vector<int64_t> FileClip::GetRepeatedSamplesMediaTime(int64_t srcT, int64_t mediaT, int64_t nextSrcT,
                                                           int64_t nextMediaT) const {
    std::vector<int64_t> times;
    if (srcT >= nextSrcT) return times;
    const double t = static_cast<double>(srcT);
    const auto scaleIt = std::find_if(segments_.begin(), segments_.end(), [t](const TimeScale& s) {
        return s.scaleStartTimeMs <= t && t < s.scaleEndTimeMs;
    });
    if (scaleIt == segments_.end() || scaleIt->repeatFps <= 0) return times;
    const TimeScale& scale = *scaleIt;
    double scaleEndMediaTimeMs = 0;
    LLOG_CHECK(AccurateMapSrcTimeToMediaTime(scale.scaleEndTimeMs, &scaleEndMediaTimeMs))
        << "map scale end time: " << scale.scaleEndTimeMs;
    // Repeats stop at the segment's end even when the next frame lies beyond it.
    const double limit = std::min(static_cast<double>(nextMediaT), scaleEndMediaTimeMs);
    const auto count =
        static_cast<int32_t>(std::ceil(((limit - static_cast<double>(mediaT)) / 1000) / (1 / scale.repeatFps)));
    if (count <= 1) return times;
    // Starts at 1 because the frame itself already covers mediaT. At 10 repeats per second, a
    // frame at 1000 with the next at 1350 has a count of 4, giving 1100, 1200 and 1300. With the
    // next at 1400 the count is also 4, so no repeat lands on that frame.
    for (int32_t i = 1; i < count; ++i) {
        const int64_t at = RoundMs(i * (1 / scale.repeatFps) * 1000 + static_cast<double>(mediaT));
        // Rounding could push a repeat onto the next frame's time; the cap keeps it at least 1 ms
        // earlier.
        times.push_back(std::min(at, nextMediaT - 1));
    }
    const int64_t last = times.back();
    CHECK_OP(last, nextMediaT, <);
    return times;
}

}  // namespace vel
