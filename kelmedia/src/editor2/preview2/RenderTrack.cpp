/*
 * Lays clips end to end on the media timeline, turns a trailing loop clip into plain copies, and
 * converts between media time and a clip's source time. AddClip derives each start from the clip
 * before it, so a clip whose duration or end cut-scene changes later leaves the following starts
 * stale until Relayout; both Build methods begin with that step. The mapping functions rely on the
 * stored starts and refuse a track that fails IsValid. Methods call one another while holding the
 * lock, which is why the mutex has to be recursive.
 */
#include "editor2/preview2/RenderTrack.h"

#include <algorithm>
#include <atomic>
#include <sstream>
#include <stdexcept>

#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/ImageClip.h"
#include "llog/llog.h"

namespace vel {

namespace {

// The edge comparisons are strict, so on a track ending at 5000 a time of 5100 still maps as 5000,
// while 5101 fails.
constexpr double kRoundToEdgeMs = 100;

// Being local to the function, the counter is initialised on first use, even for a track built
// during static initialisation. It is atomic so that tracks made on different threads get
// different numbers.
std::atomic<int32_t>& TrackCounter() {
    static std::atomic<int32_t> counter{0};
    return counter;
}

}  // namespace

// Both kinds draw from the same counter, so a video track followed by an audio track may be
// vtrack_0 and atrack_1.
RenderTrack::RenderTrack(TrackType type)
    : type_(type),
      name_((type != TrackType::VIDEO ? "atrack_" : "vtrack_") + std::to_string(TrackCounter().fetch_add(1))) {}

RenderTrack::RenderTrack(TrackType type, const std::string& name) : type_(type), name_(name) {}

// The clip itself is changed: it takes this track's name, its index and its start, so a clip
// object cannot serve two tracks at once. A 5000 ms clip at 0 with a 1000 ms end cut-scene puts
// the next clip at 4000.
int32_t RenderTrack::AddClip(const std::shared_ptr<Clip>& clip) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    double start = 0;
    if (!clips_.empty()) {
        const auto& last = clips_.back();
        start = last->GetMediaStart() + last->GetDuration() - last->GetEndCutscenes();
    }
    const auto index = static_cast<int32_t>(clips_.size());
    clips_.push_back(clip);
    clip->SetTrackName(name_);
    clip->SetIndex(index);
    clip->SetMediaStart(start);
    return index;
}

std::shared_ptr<Clip> RenderTrack::GetClip(int32_t index) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LLOG_CHECK(index < static_cast<int>(clips_.size()))
        << "GetClip, bad index: " << index << ", total clip count: " << clips_.size();
    // A negative index passes the check above, and the cast below would turn it into a huge
    // subscript.
    if (index < 0) throw std::out_of_range("invalid vector<T> subscript");
    return clips_[static_cast<size_t>(index)];
}

int32_t RenderTrack::GetClipCount() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return static_cast<int32_t>(clips_.size());
}

std::string RenderTrack::GetName() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return name_;
}

// Works from the clips' lengths and not their stored starts, so it is right even before Relayout.
// A 5000 ms clip with a 1000 ms end cut-scene followed by a 3000 ms clip gives 7000.
double RenderTrack::GetDuration() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    double duration = 0;
    for (const auto& clip : clips_) duration += clip->GetDuration() - clip->GetEndCutscenes();
    return duration;
}

int64_t RenderTrack::GetDurationMs() { return RoundMs(GetDuration()); }

void RenderTrack::SetVolume(double volume) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    volume_ = volume;
}

double RenderTrack::GetVolume() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return volume_;
}

// An empty track counts as invalid. Clips that are not file clips are not compared with the track
// type. The valid_ flag is cleared by BuildAudoTrack for a misplaced loop clip and is not set
// again afterwards.
bool RenderTrack::IsValid() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!valid_ || clips_.empty()) return false;
    for (const auto& clip : clips_) {
        if (!clip->IsValid()) return false;
        const FileClip* file = clip->AsFileClip();
        if (file && file->GetTrackType() != type_) return false;
    }
    return true;
}

// Starts from an empty list because AddClip measures from the last clip present; the copy keeps
// the clips alive and in order meanwhile. Indexes and track names are written again too.
void RenderTrack::Relayout() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto clips = clips_;
    clips_.clear();
    for (const auto& clip : clips) AddClip(clip);
}

void RenderTrack::BuildVideoRenderTrack() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Relayout();
    // Old overlaps are cleared first, so a rebuild does not keep one whose neighbour has since
    // lost its cut-scene.
    for (const auto& clip : clips_) clip->SetStartCutscenes(0);
    if (clips_.empty()) return;
    // No clip follows the last one to overlap with, yet its end cut-scene would still be
    // subtracted from the track's length. Dropping 500 ms from a last clip of 3000 ms makes it
    // count 3000 instead of 2500.
    const auto& last = clips_.back();
    if (last->GetEndCutscenes() > 0) {
        LLOG(WARNING) << "last clip " << last->DumpBaseDesc() << " has cutscenes at end, cutscenes removed";
        last->SetEndCutscenes(0);
    }
    for (size_t i = 1; i < clips_.size(); ++i) {
        const double before = clips_[i - 1]->GetEndCutscenes();
        // The overlap cannot be longer than the clip it opens: 1000 ms before a 600 ms clip
        // becomes 600.
        if (before > 0) clips_[i]->SetStartCutscenes(std::min(before, clips_[i]->GetDuration()));
    }
}

// Adds up the clips ahead of the loop clip, then fills what is left of the target with copies of
// it. Without a loop clip the track is merely laid out and the target has no effect. Because the
// copies are plain clips, a later call with a longer target does not extend the track.
void RenderTrack::BuildAudoTrack(double targetDurationMs) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Relayout();
    if (!IsValid()) {
        LLOG(WARNING) << "invalid track ,can't build, track desc: "
                      << "\n";
        DumpDesc();
        return;
    }
    double sum = 0;
    for (size_t i = 0; i < clips_.size(); ++i) {
        const FileClip* file = clips_[i]->AsFileClip();
        if (!file || !file->IsLoopAudio()) {
            sum += clips_[i]->GetDuration() - clips_[i]->GetEndCutscenes();
            continue;
        }
        // The loop clip fills the rest of the track, so nothing may come after it. Clearing valid_
        // makes the mapping functions refuse this track from now on.
        if (i + 1 != clips_.size()) {
            LLOG(ERROR) << "the loop clip is not the last one! track info: "
                        << "\n";
            DumpDesc();
            valid_ = false;
            return;
        }
        LLOG_CHECK(clips_.back()->AsFileClip() != nullptr && clips_.back()->AsFileClip()->IsLoopAudio());
        // Keep the loop clip alive while its copies are made.
        const auto loopClip = clips_.back();
        const FileClip& loop = *loopClip->AsFileClip();
        clips_.pop_back();

        // When the earlier clips already reach the target, the loop clip stays removed. If it was
        // the only clip, the track is then empty and so invalid.
        double rest = targetDurationMs - sum;
        if (rest <= 0) return;
        const double period = loop.GetDuration() - loop.GetEndCutscenes();
        const double offset = loop.GetFirstClipTimeOffset();
        // The first round starts at the offset and is shorter by it; later rounds start at the
        // range's beginning. With a target of 10000, 1000 already filled, a period of 4000, an
        // offset of 1500 and a source start of 0, the pieces are 1500-4000, 0-4000 and 0-2500,
        // together the missing 9000.
        const double first = std::min(rest, period - offset);
        const double srcStart = loop.GetAccurateSrcStartTime();
        const std::string uri = loop.GetUri();
        const int64_t fadeOut = RoundMs(loop.GetAudioFadeOut());

        // A source range in ms with its fade-in. The fade-out is left out because the last piece
        // is known only once all are listed.
        struct Piece {
            int64_t start;
            int64_t end;
            int64_t fadeIn;
        };
        std::vector<Piece> pieces;
        const auto firstStart = static_cast<int64_t>(srcStart + offset);
        pieces.push_back({firstStart, static_cast<int64_t>(srcStart + offset + first), RoundMs(loop.GetAudioFadeIn())});
        rest -= first;
        if (rest > 0) {
            const auto repeats = static_cast<int64_t>(rest / period);
            for (int64_t n = 0; n < repeats; ++n)
                pieces.push_back({static_cast<int64_t>(srcStart), static_cast<int64_t>(srcStart + period), 0});
            const double remainder = rest - static_cast<double>(repeats) * period;
            if (remainder > 0)
                pieces.push_back({static_cast<int64_t>(srcStart), static_cast<int64_t>(srcStart + remainder), 0});
        }
        for (size_t p = 0; p < pieces.size(); ++p) {
            // The track's last clip carries the loop clip's fade-out.
            const int64_t pieceFadeOut = p + 1 == pieces.size() ? fadeOut : 0;
            // AddClip places each copy behind the previous one, so no further Relayout is needed.
            // Repeats get no fade-in, which keeps the joins between rounds free of fades.
            AddClip(std::make_shared<FileClip>(uri, pieces[p].start, pieces[p].end, TrackType::AUDIO,
                                               std::vector<TimeScale>{}, 0, 0.0, loop.GetVolume(), pieces[p].fadeIn,
                                               pieceFadeOut));
        }
        return;
    }
}

std::string RenderTrack::Describe() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::ostringstream out;
    out << name_ << ", duration: " << GetDuration() << ", clip count: " << clips_.size() << "\n";
    for (const auto& clip : clips_) out << "    " << clip->DumpDesc() << "\n";
    return out.str();
}

void RenderTrack::DumpDesc() { LLOG(INFO) << "\n" << Describe() << "\n"; }

bool RenderTrack::AccurateMapMediaTimeToSrcTime(double mediaTimeMs, int32_t* clipIndex, double* srcTimeMs) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return AccurateMapMediaTimeToSrcTimeLocked(mediaTimeMs, clipIndex, srcTimeMs);
}

bool RenderTrack::AccurateMapSrcTimeToMediaTime(int32_t clipIndex, double srcTimeMs, double* mediaTimeMs) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return AccurateMapSrcTimeToMediaTimeLocked(clipIndex, srcTimeMs, mediaTimeMs);
}

// The caller must hold the lock. The clip index is written only on success.
bool RenderTrack::AccurateMapMediaTimeToSrcTimeLocked(double x, int32_t* clipIndex, double* srcTimeMs) {
    if (clips_.empty() || !IsValid()) return false;
    const double first = clips_.front()->GetMediaStart();
    const auto& lastClip = clips_.back();
    const double end = lastClip->GetMediaStart() + lastClip->GetDuration() - lastClip->GetEndCutscenes();
    if (x < first) {
        if (x < first - kRoundToEdgeMs) {
            LLOG(WARNING) << "failed map media time to src time, media time: " << x << " too small";
            DumpDesc();
            return false;
        }
        LLOG(WARNING) << "map media time to src time, round media time: " << x << "->" << first;
        x = first;
    }
    if (x > end) {
        if (x > end + kRoundToEdgeMs) {
            LLOG(WARNING) << "failed map media time to src time, media time: " << x << " too big";
            DumpDesc();
            return false;
        }
        LLOG(INFO) << "map media time to src time, round media time: " << x << "->" << end;
        x = end;
    }
    int32_t picked = -1;
    for (size_t i = 0; i < clips_.size(); ++i) {
        const auto& clip = clips_[i];
        const double ownEnd = clip->GetMediaStart() + clip->GetDuration() - clip->GetEndCutscenes();
        // Picks the first clip whose own part ends after the time, so a time exactly on a boundary
        // goes to the next clip. The last clip has no successor and therefore also takes its own
        // end, compared loosely because that end is a computed sum.
        if (x < ownEnd || (i + 1 == clips_.size() && FloatEqual(x, ownEnd))) {
            picked = static_cast<int32_t>(i);
            break;
        }
    }
    // Stale starts can leave a gap. If a clip shrinks from 5000 to 4000 without Relayout, the next
    // still starts at 5000, and 4500 picks that clip but lies before it.
    if (picked < 0 || x < clips_[static_cast<size_t>(picked)]->GetMediaStart()) {
        LLOG(WARNING) << "failed map media time to src time, media time: " << x;
        DumpDesc();
        return false;
    }
    const auto& clip = clips_[static_cast<size_t>(picked)];
    switch (clip->GetClipType()) {
        case ClipType::EMPTY:
            *srcTimeMs = 0;
            LLOG(INFO) << "map media time to clip " + clip->DumpBaseDesc() + ", media time: " << x;
            break;
        case ClipType::FILE:
            if (!clip->AsFileClip()->AccurateMapMediaTimeToSrcTime(x, srcTimeMs)) {
                LLOG(ERROR) << "file clip map media time: " << x;
                return false;
            }
            break;
        case ClipType::IMAGE:
            if (!static_cast<const ImageClip&>(*clip).AccurateMapMediaTimeToSrcTime(x, srcTimeMs)) {
                LLOG(ERROR) << "image clip map media time: " << x;
                return false;
            }
            break;
        default: return false;
    }
    *clipIndex = picked;
    return true;
}

// The caller must hold the lock. Empty clips are refused: all their media times map to source time
// 0, so there is no way back.
bool RenderTrack::AccurateMapSrcTimeToMediaTimeLocked(int32_t i, double s, double* mediaTimeMs) {
    if (!IsValid()) return false;
    if (i < 0 || i >= static_cast<int32_t>(clips_.size())) {
        LLOG(WARNING) << "failed map src time to media time, clip index out range, clip index: " << i
                      << " src time: " << s;
        DumpDesc();
        return false;
    }
    const auto& clip = clips_[static_cast<size_t>(i)];
    if (const FileClip* file = clip->AsFileClip()) return file->AccurateMapSrcTimeToMediaTime(s, mediaTimeMs);
    if (clip->GetClipType() == ClipType::IMAGE)
        return static_cast<const ImageClip&>(*clip).AccurateMapSrcTimeToMediaTime(s, mediaTimeMs);
    LLOG(WARNING) << "failed map src time to media time, clip type not support map, clip index: " << i
                  << " src time: " << s;
    DumpDesc();
    return false;
}

// The exact result may fall slightly outside the clip's range, so it is clamped before rounding:
// 6000.4 in a range of 2000 to 6000 gives 6000. An empty clip keeps 0. On failure the caller's
// outputs stay untouched.
bool RenderTrack::MapMediaTimeToSrcTimeMs(int64_t mediaTimeMs, int32_t* clipIndex, int64_t* srcTimeMs) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int32_t index = -1;
    double src = 0;
    if (!AccurateMapMediaTimeToSrcTimeLocked(static_cast<double>(mediaTimeMs), &index, &src)) return false;
    const auto& clip = clips_[static_cast<size_t>(index)];
    if (const FileClip* file = clip->AsFileClip())
        src = std::min(std::max(src, file->GetAccurateSrcStartTime()), file->GetAccurateSrcEndTime());
    else if (clip->GetClipType() == ClipType::IMAGE)
        src = std::min(std::max(src, 0.0), clip->GetDuration());
    *clipIndex = index;
    *srcTimeMs = RoundMs(src);
    return true;
}

// Unlike the opposite direction, the source time is not clamped here. The output is left alone on
// failure.
bool RenderTrack::MapSrcTimeToMediaTimeMs(int32_t clipIndex, int64_t srcTimeMs, int64_t* mediaTimeMs) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    double media = 0;
    if (!AccurateMapSrcTimeToMediaTimeLocked(clipIndex, static_cast<double>(srcTimeMs), &media)) return false;
    *mediaTimeMs = RoundMs(media);
    return true;
}

}  // namespace vel
