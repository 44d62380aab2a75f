/*
 * Holds the time arithmetic and text output that clips share. BuildSegments cuts a source range
 * into stretches of constant scale and adds up their timeline length, while the clip methods limit
 * the end transition and check that a clip has been placed. The descriptions build on each other,
 * with a stored origin text taking precedence over one made from track name, index and type.
 */
#include "editor2/preview2/Clip.h"

#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>
#include <stdexcept>

#include "editor2/preview2/FileClip.h"
#include "llog/llog.h"

namespace vel {

// A value missing from the table throws, and so do the stream operator and the descriptions that
// print it.
void PrintClipType(std::ostream& out, ClipType type) {
    static const std::map<ClipType, std::string> names = {
        {ClipType::FILE, "FILE"}, {ClipType::EMPTY, "EMPTY"}, {ClipType::IMAGE, "IMAGE"}, {ClipType::MOTION, "MOTION"}};
    const auto it = names.find(type);
    if (it == names.end()) throw std::out_of_range("invalid map<K, T> key");
    out << it->second;
}

std::ostream& operator<<(std::ostream& out, ClipType type) {
    PrintClipType(out, type);
    return out;
}

std::ostream& operator<<(std::ostream& out, TrackType type) {
    return out << (static_cast<int32_t>(type) != 0 ? "AUDIO" : "VIDEO");
}

bool FloatEqual(double a, double b) { return std::fabs(a - b) < 1e-6; }

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int64_t RoundMs(double ms) { return static_cast<int64_t>(std::llround(ms)); }

std::string FixedText(double value) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(6) << value;
    return out.str();
}

std::string Clip::DumpDesc() const {
    std::ostringstream out;
    out << DumpBaseDesc() << "{media: " << mediaStart_ << "~" << (mediaStart_ + duration_) << "}";
    return out.str();
}

std::string Clip::DumpBaseDesc() const {
    if (!originDesc_.empty()) return originDesc_;
    std::ostringstream out;
    out << trackName_ << "[" << index_ << "]"
        << "[" << GetClipType() << "]";
    return out.str();
}

// The cast is unchecked, so a class that reports FILE has to be a FileClip.
FileClip* Clip::AsFileClip() { return GetClipType() == ClipType::FILE ? static_cast<FileClip*>(this) : nullptr; }

const FileClip* Clip::AsFileClip() const {
    return GetClipType() == ClipType::FILE ? static_cast<const FileClip*>(this) : nullptr;
}

void Clip::AddCutscenesAtEnd(double lengthMs) {
    endCutscenes_ = lengthMs;
    if (lengthMs <= 0) {
        endCutscenes_ = 0;
        return;
    }
    // A transition that is too long is dropped, not shortened: 800 on a clip of 500 gives 0, while
    // exactly 500 is kept.
    if (lengthMs > duration_) {
        LLOG(ERROR) << "end cutscene time great than duration, clamp to 0. "
                    << "cs time: " << FixedText(lengthMs) << ", duration: " << FixedText(duration_);
        endCutscenes_ = 0;
    }
}

std::string Clip::FixedMediaRange() const {
    return "{media: " + FixedText(mediaStart_) + "~" + FixedText(mediaStart_ + duration_) + "},";
}

void Clip::CheckPlaced() const {
    const double mediaStart = mediaStart_;
    // A media start of -1 stands for a clip not yet placed on the timeline.
    LLOG_CHECK(!FloatEqual(mediaStart, -1.0));
}

// The scale multiplies length. For source 0 to 10000 with 2000~4000 at 0.5, the segments last
// 2000, 1000 and 6000, so the duration is 9000.
SegmentedRange BuildSegments(double srcStart, double srcEnd, const std::vector<TimeScale>& scales) {
    SegmentedRange range;
    double prev = srcStart;
    for (const auto& scale : scales) {
        // A reversed scale would give a negative length on the timeline.
        if (prev > scale.scaleEndTimeMs || scale.scaleEndTimeMs > srcEnd || prev > scale.scaleStartTimeMs ||
            scale.scaleStartTimeMs > scale.scaleEndTimeMs) {
            // Scales must be in order, inside the range and not overlapping, though they may
            // touch. A bad list clears this flag but segments are still built, so the flag has to
            // be read before they are used.
            range.scalesValid = false;
            break;
        }
        prev = scale.scaleEndTimeMs;
    }
    double a = srcStart;
    for (const auto& scale : scales) {
        if (a < scale.scaleStartTimeMs) range.segments.push_back({a, scale.scaleStartTimeMs, 1.0, 0});
        range.segments.push_back(scale);
        a = scale.scaleEndTimeMs;
    }
    if (a < srcEnd) range.segments.push_back({a, srcEnd, 1.0, 0});
    for (const auto& segment : range.segments)
        range.duration += (segment.scaleEndTimeMs - segment.scaleStartTimeMs) * segment.scale;
    return range;
}

std::string DescribeScales(const std::vector<TimeScale>& scales) {
    std::string text;
    for (const auto& scale : scales)
        text += FixedText(scale.scaleStartTimeMs) + "~" + FixedText(scale.scaleEndTimeMs) + "@" +
                FixedText(scale.scale) + "x, ";
    return text;
}

}  // namespace vel
