// Prepares and plays back the tails of a video track's clips for transitions. Preparation reads
// each clip's tail (the smooth-switch stretch plus its end cut scene) once through a private track
// reader and stores every frame as a packet file of the transition cache, or takes the tail from
// an item a previous run left in the cache. Playback reads those files back and decodes them on two
// stream threads, and pairs the groups of a clip's start cut scene with the previous clip's cached
// frames at the same media time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor2/MediaSample.h"
#include "editor2/preview2/RenderTrack.h"
#include "editor2/preview2/SourceManager.h"
#include "editor2/preview2/cutscenes/CutscenesCacher.h"
#include "editor2/preview2/cutscenes/CutscenesEncoder.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"
#include "knife/DispatchQueue.h"
#include "knife/Stream.h"

namespace vel {

// Reader setting (int, milliseconds): the smooth-switch stretch cached before each cut scene.
constexpr OutputSettingKey kSmoothSwitchCachingDuration = static_cast<OutputSettingKey>(6);

class CutscenesPreloader {
public:
    struct CacheSampleMeta : MediaSampleMeta {
        std::string path;
    };
    struct CacheSampleGroup {
        std::vector<std::shared_ptr<CacheSampleMeta>> sampleMetas;
    };
    struct ClipCache {
        int32_t clipIndex = -1;
        double cacheDurationMs = 0;
        bool loadedFromCache = false;
        std::vector<std::shared_ptr<CacheSampleGroup>> sampleGroups;
    };
    // An element of the playback streams: a group, an error, or (both empty) the end.
    struct Data {
        std::shared_ptr<VideoSampleGroup> group;
        std::shared_ptr<Error> error;
    };
    using DataStream = knife::Stream<Data>;

    // An empty cache root means the per-user cache location.
    CutscenesPreloader(const std::shared_ptr<RenderTrack>& track, const std::string& cacheRoot,
                       const OutputSettings& settings);
    ~CutscenesPreloader();
    CutscenesPreloader(const CutscenesPreloader&) = delete;
    CutscenesPreloader& operator=(const CutscenesPreloader&) = delete;

    // Fills the clip caches; returns the loading error, or success when cancelled.
    std::shared_ptr<Error> Prepare(const std::function<bool()>& cancelled);

    // Restarts the cached-sample stream at the media time, from the cache of the clip before ci.
    void SetCurrentReadingClip(int32_t clipIndex, double mediaTimeMs);
    std::shared_ptr<Error> PeekSampleGroup(std::shared_ptr<VideoSampleGroup>& out);
    std::shared_ptr<Error> PopSampleGroup(std::shared_ptr<VideoSampleGroup>& out);
    // Adds the previous clip's cached frame to a group inside a start cut scene.
    std::shared_ptr<Error> MixCutsceneForSample(const std::shared_ptr<VideoSampleGroup>& group,
                                                std::shared_ptr<VideoSampleGroup>& out);

    // State after Prepare (tests and diagnostics).
    std::vector<std::shared_ptr<ClipCache>> GetClipCaches() const { return clipCaches_; }
    int64_t GetSmoothSwitchCachingDurationMs() const { return smoothSwitchCachingDurationMs_; }
    CutscenesCacher* GetCacher() const { return cacher_; }

private:
    void Load();
    void LoadClipTask();
    // Reads clip k's tail into the cache; false when the task must end.
    bool ReadClipTail(int32_t clipIndex, const std::shared_ptr<ClipCache>& cache, CutscenesEncoder& encoder);
    bool FindClipCache(const std::shared_ptr<ClipCache>& cache);
    void AddClipCache(const std::shared_ptr<ClipCache>& cache);
    // The cache query of a clip; empty when the clip is never looked up.
    std::shared_ptr<CacheItem> QueryOf(const std::shared_ptr<ClipCache>& cache);

    void ReadCachedSamples(int32_t clipIndex, double mediaTimeMs, DataStream* stream);
    void DecodeCachedSamples(const std::shared_ptr<DataStream>& source, DataStream* stream);
    std::shared_ptr<Error> Head(bool remove, std::shared_ptr<VideoSampleGroup>& out);

    std::shared_ptr<RenderTrack> track_;
    std::string cacheRoot_;
    OutputSettings settings_;
    int64_t smoothSwitchCachingDurationMs_ = 1000;
    std::vector<std::shared_ptr<ClipCache>> clipCaches_;
    std::shared_ptr<SourceManager> sourceManager_;
    std::shared_ptr<Error> loadError_;
    std::atomic<bool> canceled_{false};
    CutscenesCacher* cacher_ = nullptr;
    std::shared_ptr<DataStream> readingStream_;
    // Last member: destroyed first, so the loading task has stopped before the fields it writes go.
    std::unique_ptr<knife::DispatchQueue> loadQueue_;
};

}  // namespace vel
