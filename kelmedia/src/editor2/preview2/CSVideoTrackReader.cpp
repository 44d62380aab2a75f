/*
 * Switches between live groups from the track reader and the cached tail of the current clip. When
 * a live group reaches the cached stretch, the cache takes over, the track reader is sent to the
 * next clip and a one-thread queue fetches that clip's first group. When the cache run ends, the
 * fetched group becomes the next live one. The queued job uses the track reader and writes the
 * prefetch members, so WaitPrefetch must come before anything else touches them.
 */
#include "editor2/preview2/CSVideoTrackReader.h"

#include "llog/llog.h"

namespace vel {

CSVideoTrackReader::CSVideoTrackReader(SourceManager* sourceManager, const std::shared_ptr<RenderTrack>& track,
                                       const std::string& cacheRoot, const OutputSettings& settings)
    : track_(track),
      videoTrackReader_(std::make_shared<VideoTrackReader>(sourceManager, track, settings)),
      preloader_(std::make_shared<CutscenesPreloader>(track, cacheRoot, settings)),
      settings_(settings) {}

// The queued job holds a bare this pointer, so it must finish before the members go.
CSVideoTrackReader::~CSVideoTrackReader() { WaitPrefetch(); }

void CSVideoTrackReader::WaitPrefetch() {
    if (!prefetchQueue_) return;
    prefetchQueue_->WaitEmpty();
    prefetchQueue_.reset();
}

double CSVideoTrackReader::OwnEnd(int32_t clipIndex) {
    const auto clip = track_->GetClip(clipIndex);
    return clip->GetMediaStart() + clip->GetDuration() - clip->GetEndCutscenes();
}

std::shared_ptr<Error> CSVideoTrackReader::Prepare(const std::function<bool()>& cancelled) {
    return preloader_->Prepare(cancelled);
}

void CSVideoTrackReader::Seek(double mediaTimeMs) {
    LLOG(INFO) << "seek to: " << mediaTimeMs;
    // A job still running could store a group from the old position after the resets below.
    WaitPrefetch();
    prefetchError_.reset();
    prefetchedGroup_.reset();
    readingPreloaded_ = false;
    const int32_t clipIndex = videoTrackReader_->Seek(mediaTimeMs);
    preloader_->SetCurrentReadingClip(clipIndex, mediaTimeMs);
}

std::shared_ptr<Error> CSVideoTrackReader::NextSampleGroup(std::shared_ptr<VideoSampleGroup>& out) {
    out.reset();
    if (readingPreloaded_) {
        std::shared_ptr<VideoSampleGroup> cached;
        if (auto error = preloader_->PeekSampleGroup(cached)) return error;
        if (!cached) {
            LLOG(INFO) << "stop reading from preloaded samples as mets end, clip index: " << preloadedClipIndex_;
        } else {
            const auto m = cached->samples.at(0)->GetMeta();
            // The group is popped only once it is known to belong here. With an own end of 5200,
            // cached groups below 5200 are played, and one at 5200 stays in the preloader.
            if (m->clipIndex == preloadedClipIndex_ && static_cast<double>(m->mediaTimeMs) < OwnEnd(m->clipIndex)) {
                std::shared_ptr<VideoSampleGroup> popped;
                preloader_->PopSampleGroup(popped);
                out = cached;
                return nullptr;
            }
            LLOG(INFO) << "stop reading from preloaded samples, clip index: " << m->clipIndex
                       << ", media time: " << m->mediaTimeMs;
        }
        WaitPrefetch();
        readingPreloaded_ = false;
        preloadedClipIndex_ = -1;
        if (prefetchError_) return prefetchError_;
        // Recurses once at most: the flag is now false, so the call takes the live path.
        return NextSampleGroup(out);
    }

    std::shared_ptr<VideoSampleGroup> group;
    if (prefetchedGroup_) {
        group = prefetchedGroup_;
        prefetchedGroup_.reset();
    } else if (auto error = videoTrackReader_->NextSampleGroup(group)) {
        return error;
    }
    if (!group) return nullptr;
    const auto m = group->samples.at(0)->GetMeta();
    // The last clip has no successor to fetch, so it is played live to its end.
    if (m->clipIndex < track_->GetClipCount() - 1) {
        std::shared_ptr<VideoSampleGroup> cached;
        if (auto error = preloader_->PeekSampleGroup(cached)) return error;
        if (cached) {
            const auto p = cached->samples.at(0)->GetMeta();
            if (p->clipIndex == m->clipIndex && m->mediaTimeMs >= p->mediaTimeMs &&
                static_cast<double>(m->mediaTimeMs) < OwnEnd(m->clipIndex)) {
                // This seek runs on the calling thread; from the dispatch on, the track reader
                // belongs to the job.
                videoTrackReader_->Seek(track_->GetClip(m->clipIndex + 1)->GetMediaStart());
                prefetchQueue_ = std::make_shared<knife::DispatchQueue>(1);
                prefetchQueue_->Dispatch(
                    [this] { prefetchError_ = videoTrackReader_->NextSampleGroup(prefetchedGroup_); });
                LLOG(INFO) << "start reading from preloaded samples, clip index: " << m->clipIndex
                           << ", media time: " << m->mediaTimeMs;
                readingPreloaded_ = true;
                preloadedClipIndex_ = m->clipIndex;
                // The cached group replaces the live one just read, which is dropped.
                out = cached;
                std::shared_ptr<VideoSampleGroup> popped;
                preloader_->PopSampleGroup(popped);
                return nullptr;
            }
        }
    }
    return preloader_->MixCutsceneForSample(group, out);
}

}  // namespace vel
