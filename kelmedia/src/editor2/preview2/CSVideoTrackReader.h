// The video track reader the previewer plays a timeline's video track with. It wraps the plain
// track reader and the transition preloader: near the end of a clip it plays the clip's cached
// tail while the next clip's files are opened and seeked on a background queue, and during a
// transition it pairs the incoming clip's groups with the outgoing clip's cached frames.
//
// One caller at a time (the previewer's dispatcher thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor2/MediaSample.h"
#include "editor2/preview2/RenderTrack.h"
#include "editor2/preview2/SourceManager.h"
#include "editor2/preview2/VideoTrackReader.h"
#include "editor2/preview2/cutscenes/CutscenesPreloader.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"
#include "knife/DispatchQueue.h"

namespace vel {

class CSVideoTrackReader {
public:
    // The source manager must outlive the reader. An empty cache root means the per-user cache.
    CSVideoTrackReader(SourceManager* sourceManager, const std::shared_ptr<RenderTrack>& track,
                       const std::string& cacheRoot, const OutputSettings& settings);
    ~CSVideoTrackReader();
    CSVideoTrackReader(const CSVideoTrackReader&) = delete;
    CSVideoTrackReader& operator=(const CSVideoTrackReader&) = delete;

    // Builds or loads the transition cache of every clip; success also when cancelled.
    std::shared_ptr<Error> Prepare(const std::function<bool()>& cancelled);
    void Seek(double mediaTimeMs);
    // The next group of the track; empty with success at its end.
    std::shared_ptr<Error> NextSampleGroup(std::shared_ptr<VideoSampleGroup>& out);

    CutscenesPreloader& GetPreloader() { return *preloader_; }
    bool IsReadingPreloaded() const { return readingPreloaded_; }

private:
    void WaitPrefetch();
    double OwnEnd(int32_t clipIndex);

    std::shared_ptr<RenderTrack> track_;
    std::shared_ptr<VideoTrackReader> videoTrackReader_;
    std::shared_ptr<CutscenesPreloader> preloader_;
    OutputSettings settings_;
    bool readingPreloaded_ = false;
    int32_t preloadedClipIndex_ = -1;
    std::shared_ptr<knife::DispatchQueue> prefetchQueue_;
    std::shared_ptr<VideoSampleGroup> prefetchedGroup_;
    std::shared_ptr<Error> prefetchError_;
};

}  // namespace vel
