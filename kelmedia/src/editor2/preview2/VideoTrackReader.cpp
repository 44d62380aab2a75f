/*
 * Reads a video track clip by clip and hands out groups of samples that share one source time.
 * Seek disconnects everything and only notes the clip to start from in nextClipIndex_; the
 * following NextSampleGroup call sees that it differs from curClipIndex_ and binds and connects
 * that clip. When a clip runs dry the same loop moves on to the next one, so a caller sees no gap
 * between clips. The index given to the source manager runs ahead of the clip being played, which
 * tells it which file clip comes next.
 */
#include "editor2/preview2/VideoTrackReader.h"

#include <limits>
#include <sstream>

#include "editor2/preview2/ImageClip.h"
#include "llog/llog.h"

namespace vel {

namespace {

std::string ClipTypeName(ClipType type) {
    std::ostringstream out;
    out << type;
    return out.str();
}

}  // namespace

VideoTrackReader::VideoTrackReader(SourceManager* sourceManager, const std::shared_ptr<RenderTrack>& renderTrack,
                                   const OutputSettings& settings)
    : sourceManager_(sourceManager),
      renderTrack_(renderTrack),
      trackName_(renderTrack->GetName()),
      settings_(settings) {
    LLOG_CHECK(renderTrack->GetClipCount() > 0);
    std::vector<std::shared_ptr<SourceManager::ClipReaderInfo>> clipReaders;
    const int32_t count = renderTrack->GetClipCount();
    for (int32_t i = 0; i < count; ++i) {
        auto state = std::make_shared<ClipState>();
        state->clip = renderTrack->GetClip(i);
        if (state->clip->GetClipType() == ClipType::FILE) {
            const FileClip* fileClip = state->clip->AsFileClip();
            // Both branches give the readers clip objects separate from the track's own clip, and
            // Seek writes its source time into these.
            if (fileClip->IsDualFile()) {
                state->fileClips = fileClip->SplitByFile();
            } else {
                state->fileClips.push_back(std::make_shared<FileClip>(*fileClip));
            }
            for (const auto& single : state->fileClips) {
                state->readers.push_back(std::make_shared<FileClipFrameReader>(single, &decoderPool_, settings_));
            }
            auto info = std::make_shared<SourceManager::ClipReaderInfo>();
            // The index counts all clips of the track, image clips included, although those are
            // not registered: a track of file, image, file registers 0 and 2.
            info->clipIndex = i;
            info->readers = state->readers;
            clipReaders.push_back(info);
        } else if (state->clip->GetClipType() == ClipType::IMAGE) {
            state->imageReader = std::make_shared<ImageClipReader>(std::static_pointer_cast<ImageClip>(state->clip));
        } else {
            LLOG_CHECK(false) << "TODO: VideoTrackReader: clip type not suuport";
        }
        clipStates_.push_back(state);
    }
    // The track has to be registered before Seek, which sets its current clip index.
    sourceManager_->AddTrack(trackName_, clipReaders);
    Seek(0);
}

VideoTrackReader::~VideoTrackReader() {
    // The readers hold a pointer to decoderPool_, the last member and so the first to be
    // destroyed; they have to be disconnected before that happens.
    for (const auto& state : clipStates_) DisconnectClip(*state);
    sourceManager_->RemoveTrack(trackName_);
}

std::vector<std::shared_ptr<FileClipFrameReader>> VideoTrackReader::GetClipReaders(int32_t clipIndex) const {
    return clipStates_.at(clipIndex)->readers;
}

// The reader is disconnected before its source is taken away, so it is not left reading from a
// detached one. Seek and the destructor call this for every clip, started or not, so both calls
// have to accept a reader that was never connected. An image clip has no readers and passes
// through.
void VideoTrackReader::DisconnectClip(const ClipState& state) {
    for (const auto& reader : state.readers) {
        reader->Disconnect();
        reader->DetachSource();
    }
}

int32_t VideoTrackReader::Seek(double x) {
    for (const auto& state : clipStates_) DisconnectClip(*state);
    for (const auto& state : clipStates_) {
        // Seek times of an earlier seek are cleared on every clip; otherwise a clip reached later
        // by normal playback would start from its old seek position.
        for (const auto& single : state->fileClips) single->ClearSeekSrcTime();
        if (state->imageReader) state->imageReader->SeekToFirst();
    }
    const int32_t count = static_cast<int32_t>(clipStates_.size());
    int32_t index = -1;
    for (int32_t i = 0; i < count; ++i) {
        const Clip& clip = *clipStates_[i]->clip;
        // The end is exclusive and leaves out the end cutscenes: a clip starting at 1000 with
        // duration 5000 and end cutscenes of 500 covers 1000 up to but not including 5500. The
        // first clip that matches wins.
        if (clip.GetMediaStart() <= x && x < clip.GetMediaStart() + clip.GetDuration() - clip.GetEndCutscenes()) {
            index = i;
            break;
        }
    }
    const bool found = index != -1;
    // A time that no clip covers lands on the last clip, positioned at its end.
    if (!found) index = count - 1;
    const auto& state = clipStates_[index];
    if (state->clip->GetClipType() == ClipType::FILE) {
        const FileClip* fileClip = state->clip->AsFileClip();
        double srcTime = 0;
        if (found) {
            fileClip->AccurateMapMediaTimeToSrcTime(x, &srcTime);
        } else {
            srcTime = fileClip->GetAccurateEndTimeMsExcludeECSInSrc();
            const double end = fileClip->GetMediaStart() + fileClip->GetDuration() - fileClip->GetEndCutscenes();
            if (x > end) LLOG(WARNING) << "seek time: " << x << " greater than track end time: " << end;
        }
        // All lens files get the same source time, which is what lets NextFileGroup pair their
        // samples.
        for (const auto& single : state->fileClips) single->SetSeekSrcTime(srcTime);
        sourceManager_->SetTrackClipIndex(trackName_, index);
    } else {
        LLOG_CHECK(state->clip->GetClipType() == ClipType::IMAGE)
            << "clip type " << ClipTypeName(state->clip->GetClipType()) << "not support currently";
        if (found) {
            state->imageReader->Seek(x);
        } else {
            state->imageReader->SeekToLast();
        }
        // The next file clip's source gets ready while the image plays.
        int32_t nextFile = SourceManager::kNoClip;
        for (int32_t i = index + 1; i < count; ++i) {
            if (clipStates_[i]->clip->GetClipType() == ClipType::FILE) {
                nextFile = i;
                break;
            }
        }
        sourceManager_->SetTrackClipIndex(trackName_, nextFile);
    }
    nextClipIndex_ = index;
    // The value -1 differs from any clip index, so the next NextSampleGroup call starts the clip
    // afresh even if it is the one that was playing.
    curClipIndex_ = -1;
    return index;
}

std::shared_ptr<Error> VideoTrackReader::StartClip(const ClipState& state) {
    // Lists the file and track of each reader about to start, so that the pool keeps decoders this
    // clip can take over from the one before.
    std::vector<std::pair<std::string, std::string>> keep;
    for (const auto& reader : state.readers) {
        keep.emplace_back(reader->GetClip()->GetUri(), reader->GetClip()->GetTrackSpecifier());
    }
    decoderPool_.Retain(keep);
    // Binding comes before Connect because a reader needs its source to start. On an error no
    // reader of the clip has been connected.
    if (auto error = sourceManager_->BindAndPrepareSource(trackName_, curClipIndex_)) return error;
    for (const auto& reader : state.readers) reader->Connect();
    // Holds only if the readers have taken every decoder that was kept for them; one left over
    // would belong to no reader.
    LLOG_CHECK(decoderPool_.Size() == 0);
    return nullptr;
}

std::shared_ptr<Error> VideoTrackReader::NextSampleGroup(std::shared_ptr<VideoSampleGroup>& group) {
    const int32_t count = static_cast<int32_t>(clipStates_.size());
    for (;;) {
        // Once past the last clip, further calls keep answering an empty group until Seek sets a
        // new position.
        if (curClipIndex_ >= count) {
            group.reset();
            return nullptr;
        }
        if (curClipIndex_ != nextClipIndex_) {
            if (curClipIndex_ != -1) DisconnectClip(*clipStates_[curClipIndex_]);
            curClipIndex_ = nextClipIndex_;
            if (curClipIndex_ >= count) {
                group.reset();
                return nullptr;
            }
            const auto& state = *clipStates_[curClipIndex_];
            if (state.clip->GetClipType() == ClipType::FILE) {
                if (auto error = StartClip(state)) {
                    // Stay on the clip: the next call binds it again.
                    curClipIndex_ = -1;
                    return error;
                }
            }
        }
        // True once per file clip, right after it starts. With clips file 0, image 1, file 2 the
        // index goes from 0 to 2 as clip 0 starts, stays at 2 during the image, and becomes
        // kNoClip as clip 2 starts.
        if (sourceManager_->GetTrackClipIndex(trackName_) == curClipIndex_) {
            sourceManager_->GoOnNextClipReader(trackName_);
        }
        const auto& state = *clipStates_[curClipIndex_];
        std::shared_ptr<MediaSample> sample;
        if (state.clip->GetClipType() == ClipType::FILE) {
            std::shared_ptr<VideoSampleGroup> made;
            // The clip stays current after a read error, so the next call goes on with the same
            // connected readers.
            if (auto error = NextFileGroup(state, made)) return error;
            if (made) {
                group = made;
                return nullptr;
            }
        } else {
            LLOG_CHECK(state.clip->GetClipType() == ClipType::IMAGE)
                << "TODO. clip type: " << ClipTypeName(state.clip->GetClipType());
            if (auto error = state.imageReader->NextSample(&sample)) return error;
            if (sample) {
                group = std::make_shared<VideoSampleGroup>(std::vector<std::shared_ptr<MediaSample>>{sample},
                                                           std::vector<std::shared_ptr<MediaSample>>{});
                return nullptr;
            }
        }
        // The clip ran out: its next clip delivers within this call.
        nextClipIndex_ = curClipIndex_ + 1;
    }
}

// Brings the readers to one common source time by moving the ones that are behind forward. If lens
// 0 gives 100 and lens 1 gives 133, the expected time rises to 133, lens 1's sample is held, and
// lens 0 is read again until it reaches 133. An empty group with success means that the clip has
// ended.
std::shared_ptr<Error> VideoTrackReader::NextFileGroup(const ClipState& state,
                                                       std::shared_ptr<VideoSampleGroup>& group) {
    group.reset();
    const size_t n = state.readers.size();
    std::vector<std::shared_ptr<MediaSample>> slots(n);
    int64_t expected = std::numeric_limits<int64_t>::min();
    auto aligned = [&] {
        for (const auto& slot : slots) {
            if (!slot || slot->GetMeta()->sourceTimeMs != expected) return false;
        }
        return true;
    };
    while (!aligned()) {
        for (size_t j = 0; j < n; ++j) {
            // A sample already at the expected time is kept, since reading that lens again would
            // put it one ahead of the others.
            if (slots[j] && slots[j]->GetMeta()->sourceTimeMs == expected) continue;
            slots[j].reset();
            std::shared_ptr<MediaSample> sample;
            if (auto error = state.readers[j]->NextSample(sample)) return error;
            // The first lens to run out ends the clip for all of them; samples already held for
            // the others are dropped.
            if (!sample) return nullptr;
            slots[j] = sample;
            const int64_t time = sample->GetMeta()->sourceTimeMs;
            if (expected == std::numeric_limits<int64_t>::min()) {
                expected = time;
            } else if (time > expected) {
                LLOG(WARNING) << "sample group, sample may lost, expect: " << expected << ", got: " << time;
                expected = time;
            }
        }
    }
    group = std::make_shared<VideoSampleGroup>(slots, std::vector<std::shared_ptr<MediaSample>>{});
    return nullptr;
}

}  // namespace vel
