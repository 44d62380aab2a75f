/*
 * Supplies clip readers with file sources, letting compatible readers of several tracks share one
 * source and reusing sources that no clip is bound to any more. Tracks are added and given a
 * current clip index first; binding then uses those indexes to find readers that can share. One
 * mutex guards the readers and sources, the other the indexes, so reading or setting an index need
 * not wait for a source being prepared. Code that needs both takes mutex_ first; the reverse order
 * could deadlock.
 */
#include "editor2/preview2/SourceManager.h"

#include <algorithm>

#include "editor2/preview2/FileClipFrameReader.h"
#include "llog/llog.h"

namespace vel {

SourceManager::~SourceManager() {
    if (!trackClipReaders_.empty() || !trackClipIndex_.empty()) {
        LLOG(WARNING) << "SourceManger destruct: still has track";
    }
    // Drops the manager's sources while the reader lists still exist, whatever order the members
    // are declared in.
    sources_.clear();
    idleSources_.clear();
}

// Adding a known name replaces its list. The index is set separately, and binding on any track
// looks up the index of every added track, so a track without one makes at() throw.
void SourceManager::AddTrack(const std::string& trackName,
                             const std::vector<std::shared_ptr<ClipReaderInfo>>& clipReaders) {
    std::lock_guard<std::mutex> lock(mutex_);
    trackClipReaders_[trackName] = clipReaders;
}

void SourceManager::RemoveTrack(const std::string& trackName) {
    std::lock_guard<std::mutex> lock(mutex_);
    trackClipReaders_.erase(trackName);
    std::lock_guard<std::mutex> indexLock(indexMutex_);
    trackClipIndex_.erase(trackName);
}

void SourceManager::SetTrackClipIndex(const std::string& trackName, int32_t clipIndex) {
    std::lock_guard<std::mutex> indexLock(indexMutex_);
    trackClipIndex_[trackName] = clipIndex;
}

int32_t SourceManager::GetTrackClipIndex(const std::string& trackName) {
    std::lock_guard<std::mutex> indexLock(indexMutex_);
    return trackClipIndex_.at(trackName);
}

// Follows list order, not index arithmetic: with clips 0, 2 and 5, 0 moves to 2, and 5 moves to
// kNoClip. A current index that no entry carries fails the check.
void SourceManager::GoOnNextClipReader(const std::string& trackName) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::lock_guard<std::mutex> indexLock(indexMutex_);
    int32_t& current = trackClipIndex_[trackName];
    const auto& clipReaders = trackClipReaders_[trackName];
    bool found = false;
    for (size_t i = 0; i < clipReaders.size(); ++i) {
        if (clipReaders[i]->clipIndex != current) continue;
        current = i + 1 < clipReaders.size() ? clipReaders[i + 1]->clipIndex : kNoClip;
        found = true;
        break;
    }
    LLOG_CHECK(found);
}

std::shared_ptr<Error> SourceManager::BindAndPrepareSource(const std::string& trackName, int32_t clipIndex) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unbound sources become idle first, so this same call can reuse them.
    for (auto it = sources_.begin(); it != sources_.end();) {
        if ((*it)->HasClipBinded()) {
            ++it;
            continue;
        }
        idleSources_.push_back(*it);
        it = sources_.erase(it);
    }
    const auto& clipReaders = trackClipReaders_.at(trackName);
    auto itr =
        std::find_if(clipReaders.begin(), clipReaders.end(),
                     [clipIndex](const std::shared_ptr<ClipReaderInfo>& info) { return info->clipIndex == clipIndex; });
    LLOG_CHECK(itr != clipReaders.end());
    const auto& readers = (*itr)->readers;
    for (size_t i = 0; i < readers.size(); ++i) {
        // It may already have joined an earlier reader's group.
        if (readers[i]->HasSource()) continue;
        const ShareGroup group = FindShareList(readers[i], trackName, i);
        std::shared_ptr<FileSource> source;
        for (auto idle = idleSources_.begin(); idle != idleSources_.end(); ++idle) {
            if (!(*idle)->CanReuse(group)) continue;
            source = *idle;
            idleSources_.erase(idle);
            source->Reuse(group);
            break;
        }
        if (!source) source = std::make_shared<FileSource>(group);
        // A failed source enters neither list, even if it came from the idle ones, and the whole
        // group is detached from it. Sources prepared earlier in this loop stay.
        if (auto error = source->Prepare()) {
            for (FileClipFrameReader* member : group) member->DetachSource();
            return error;
        }
        sources_.push_back(source);
    }
    return nullptr;
}

// Each candidate is tested against the group as grown so far, starting with the requesting reader.
// Other tracks offer readers from their current clip onwards, this track just the current clip's
// other readers. The group holds raw pointers, so the track lists must keep the readers alive.
ShareGroup SourceManager::FindShareList(const std::shared_ptr<FileClipFrameReader>& reader,
                                        const std::string& trackName, size_t position) {
    std::lock_guard<std::mutex> indexLock(indexMutex_);
    ShareGroup group{reader.get()};
    auto offer = [&group](const std::shared_ptr<FileClipFrameReader>& candidate) {
        if (CanJoinShareGroup(group, candidate.get())) group.push_back(candidate.get());
    };
    for (const auto& [name, clipReaders] : trackClipReaders_) {
        const int32_t current = trackClipIndex_.at(name);
        // A track past its last clip has nothing to offer.
        if (current == kNoClip) continue;
        auto itr =
            std::find_if(clipReaders.begin(), clipReaders.end(),
                         [current](const std::shared_ptr<ClipReaderInfo>& info) { return info->clipIndex == current; });
        LLOG_CHECK(itr != clipReaders.end());
        if (name != trackName) {
            for (; itr != clipReaders.end(); ++itr) {
                for (const auto& candidate : (*itr)->readers) offer(candidate);
            }
        } else {
            const auto& readers = (*itr)->readers;
            for (size_t i = 0; i < readers.size(); ++i) {
                if (i != position) offer(readers[i]);
            }
        }
    }
    return group;
}

// Reaches only tracks still registered, so it has to run before RemoveTrack to cover them. The
// sources stay listed.
void SourceManager::DetachAllReaders() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, clipReaders] : trackClipReaders_) {
        for (const auto& info : clipReaders) {
            for (const auto& reader : info->readers) {
                reader->Disconnect();
                reader->DetachSource();
            }
        }
    }
}

// Includes sources that lost their clips since the last bind.
size_t SourceManager::SourceCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sources_.size();
}

size_t SourceManager::IdleSourceCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return idleSources_.size();
}

}  // namespace vel
