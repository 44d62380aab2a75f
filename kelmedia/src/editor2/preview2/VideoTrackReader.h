// Turns a video track into sample groups: one group per moment with one decoded sample per lens
// file of the clip under it, both lenses on the same source time. Walks the track clip by clip,
// binds each file clip's frame readers through the source manager, shows image clips through
// their image reader, and seeks. Transition overlaps are not read here.
//
// No lock of its own: one caller at a time (the caller may change threads between calls).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor2/MediaSample.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/FileClipFrameReader.h"
#include "editor2/preview2/ImageClipReader.h"
#include "editor2/preview2/RenderTrack.h"
#include "editor2/preview2/SourceManager.h"
#include "editor2/reader/DecoderPool.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"

namespace vel {

class VideoTrackReader {
public:
    struct ClipState {
        std::shared_ptr<Clip> clip;
        // File clips: one single-file copy and one frame reader per lens file.
        std::vector<std::shared_ptr<FileClip>> fileClips;
        std::vector<std::shared_ptr<FileClipFrameReader>> readers;
        // Image clips.
        std::shared_ptr<ImageClipReader> imageReader;
    };

    // The source manager must outlive the reader. Registers the track and seeks to 0.
    VideoTrackReader(SourceManager* sourceManager, const std::shared_ptr<RenderTrack>& renderTrack,
                     const OutputSettings& settings);
    ~VideoTrackReader();
    VideoTrackReader(const VideoTrackReader&) = delete;
    VideoTrackReader& operator=(const VideoTrackReader&) = delete;

    // Positions reading at the media time; answers the clip reading starts from. Joins every
    // reader thread before it returns.
    int32_t Seek(double mediaTimeMs);
    // The next moment's group; an empty group with success once the track has ended.
    std::shared_ptr<Error> NextSampleGroup(std::shared_ptr<VideoSampleGroup>& group);

    // The frame readers of a clip (diagnostics and tests).
    std::vector<std::shared_ptr<FileClipFrameReader>> GetClipReaders(int32_t clipIndex) const;

private:
    void DisconnectClip(const ClipState& state);
    std::shared_ptr<Error> StartClip(const ClipState& state);
    std::shared_ptr<Error> NextFileGroup(const ClipState& state, std::shared_ptr<VideoSampleGroup>& group);

    SourceManager* sourceManager_;
    std::shared_ptr<RenderTrack> renderTrack_;
    std::string trackName_;
    OutputSettings settings_;
    std::vector<std::shared_ptr<ClipState>> clipStates_;
    int32_t curClipIndex_ = -1;
    int32_t nextClipIndex_ = -1;
    DecoderPool decoderPool_;
};

}  // namespace vel
