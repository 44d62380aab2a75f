// Decides which opened file feeds which frame reader. Before a track reads a clip it asks the
// manager to bind the clip's readers: readers of other tracks that read the same file over the
// same stretch share one source (one demuxer), and a source whose readers are all gone is kept
// idle and reused by a later clip of the same file instead of opening the file again.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor2/preview2/FileSource.h"
#include "editor2/utils/Error.h"

namespace vel {

class FileClipFrameReader;

class SourceManager {
public:
    // One file clip of a track: its index in the track and one reader per lens file.
    struct ClipReaderInfo {
        int32_t clipIndex = 0;
        std::vector<std::shared_ptr<FileClipFrameReader>> readers;
    };
    // The current clip index of a track that has no further clip.
    static constexpr int32_t kNoClip = 2147483647;

    SourceManager() = default;
    ~SourceManager();
    SourceManager(const SourceManager&) = delete;
    SourceManager& operator=(const SourceManager&) = delete;

    void AddTrack(const std::string& trackName, const std::vector<std::shared_ptr<ClipReaderInfo>>& clipReaders);
    void RemoveTrack(const std::string& trackName);
    void SetTrackClipIndex(const std::string& trackName, int32_t clipIndex);
    // An unregistered track throws std::out_of_range.
    int32_t GetTrackClipIndex(const std::string& trackName);
    // Moves the track's current index to its next file clip, or kNoClip after the last.
    void GoOnNextClipReader(const std::string& trackName);
    // Binds every reader of the clip that has no source yet (sharing or reusing a source where the
    // share rule allows) and prepares the sources. On an error the failing group is unbound.
    std::shared_ptr<Error> BindAndPrepareSource(const std::string& trackName, int32_t clipIndex);
    void DetachAllReaders();

    // Sources in use and idle ones (diagnostics and tests).
    size_t SourceCount();
    size_t IdleSourceCount();

private:
    // The reader first, then at most one partner from another track's current or later clips (or
    // this track's current clip). The caller holds mutex_.
    ShareGroup FindShareList(const std::shared_ptr<FileClipFrameReader>& reader, const std::string& trackName,
                             size_t position);

    std::mutex mutex_;
    std::mutex indexMutex_;
    std::map<std::string, std::vector<std::shared_ptr<ClipReaderInfo>>> trackClipReaders_;
    std::map<std::string, int32_t> trackClipIndex_;
    std::list<std::shared_ptr<FileSource>> sources_;
    std::list<std::shared_ptr<FileSource>> idleSources_;
};

}  // namespace vel
