// One media file opened for the preview player: one asset and one asset reader, shared by a group
// of frame readers (at most one video and one audio reader of the same file starting at the same
// place and speed). A source whose readers are gone stays open so a later clip of the file can
// reuse it.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "editor2/MediaAsset.h"
#include "editor2/preview2/Clip.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/utils/Error.h"

namespace vel {

class FileClipFrameReader;

using ShareGroup = std::list<FileClipFrameReader*>;

// The share rule: the candidate has no source yet, and against every member it reads the same
// file, starts within 5 ms on the timeline and in the file, has the same segments and reads the
// other kind of stream.
bool CanJoinShareGroup(const ShareGroup& group, FileClipFrameReader* candidate);
bool GroupCanShare(const ShareGroup& group);
// The earliest read start of the members' clips.
double GetGroupSrcStartTime(const ShareGroup& group);
bool GroupHasClipType(const ShareGroup& group, TrackType type);

class FileSource {
public:
    // Binds every member to the new source; nothing is opened yet.
    explicit FileSource(const ShareGroup& shareGroup);
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Same file, and the file was opened before. No lock: the source manager holds its own.
    bool CanReuse(const ShareGroup& shareGroup);
    // Binds an idle source to a new group; the next Prepare seeks without reopening.
    void Reuse(const ShareGroup& shareGroup);
    // Opens the file on first use, checks the streams the group reads, seeks to the group's start
    // and starts reading.
    std::shared_ptr<Error> Prepare();

    // A reader's connection: its track first, then (once it has its output) the output.
    void OnConnect(FileClipFrameReader* reader);
    void OnConnectSetOutput(FileClipFrameReader* reader);
    void OnDisconnect(FileClipFrameReader* reader);
    void Detach(FileClipFrameReader* reader);

    bool HasClipBinded();
    bool HasClipBindedLocked() const { return !bindedClips_.empty(); }
    std::string GetUri();

private:
    std::string BindGroup(const ShareGroup& shareGroup);

    std::mutex mutex_;
    ShareGroup bindedClips_;
    ShareGroup connectedClips_;
    std::shared_ptr<MediaAsset> asset_;
    std::shared_ptr<MediaAssetReader> reader_;
    std::string uri_;
    double srcStartTime_ = 0;
    bool prepared_ = false;
};

}  // namespace vel
