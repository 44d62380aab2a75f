// One opened media file as the reader stack sees it: its location, its demuxer and one
// self-contained description per stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "editor2/MediaSample.h"
#include "editor2/utils/Error.h"

namespace vel {

class Demuxer;

// Made once from an FFmpeg stream; immutable afterwards and readable from any thread.
struct MediaAssetTrack {
    explicit MediaAssetTrack(const AVStream* stream);
    ~MediaAssetTrack();
    MediaAssetTrack(const MediaAssetTrack&) = delete;
    MediaAssetTrack& operator=(const MediaAssetTrack&) = delete;

    int32_t mediaType = -1;  // AVMediaType
    int32_t trackId = 0;     // the stream's index
    int32_t width = 0;
    int32_t height = 0;
    AVRational timeBase{0, 0};
    int64_t duration = 0;            // in timeBase units
    int32_t codecId = 0;             // AVCodecID
    AVRational frameRate{0, 0};      // the average rate
    AVRational baseFrameRate{0, 0};  // r_frame_rate, which differs from the average at a variable rate
    std::vector<uint8_t> extradata;
    int32_t format = 0;  // AVPixelFormat for video, AVSampleFormat for audio
    int32_t sampleRate = 0;
    uint64_t channelLayout = 0;
    AVCodecParameters* codecParameters = nullptr;  // owned full copy
    double rotate = 0;                             // clockwise degrees in [0, 360)
    int64_t frameCount = 0;
    bool hasSpherical = false;
    int32_t sphericalProjection = 0;
    bool hasStereo3D = false;
    int32_t stereo3DType = 0;
};

class MediaAsset {
public:
    explicit MediaAsset(const std::string& url);
    ~MediaAsset();
    MediaAsset(const MediaAsset&) = delete;
    MediaAsset& operator=(const MediaAsset&) = delete;

    // Null on success. A second call replaces the demuxer and rebuilds the tracks.
    std::shared_ptr<Error> Open();
    std::vector<std::shared_ptr<MediaAssetTrack>> GetTracksOfType(int mediaType) const;
    const std::vector<std::shared_ptr<MediaAssetTrack>>& GetTracks() const { return tracks_; }
    // The next packet of any stream; the end of the file is an error with AVERROR_EOF.
    std::shared_ptr<Error> ReadSample(std::shared_ptr<MediaSample>& sample);
    std::shared_ptr<Error> Seek(int streamIndex, int64_t timestamp, int flags);
    int64_t GetBitRate() const;
    // The size of the opened file now, which a cut or an emptied file shows at once; -1 when its
    // I/O cannot tell.
    int64_t GetSize() const;
    // Where the media data the streams' indexes list ends in the file (the largest position plus
    // size of their entries); -1 when they give no positions.
    int64_t GetIndexedDataEnd() const;
    const std::string& GetUrl() const { return url_; }

private:
    std::string url_;
    std::vector<std::shared_ptr<MediaAssetTrack>> tracks_;
    std::shared_ptr<Demuxer> demuxer_;
};

}  // namespace vel
