// Turns a still-image clip into empty video units at the export frame rate; the clip's renderer
// draws the picture for each unit's time.
#pragma once

#include "exporter/video/VideoReader.h"

namespace vel {

extern const char kImageToVideoReaderErrorDomain[];

class ImageToVideoReader : public VideoReader {
public:
    ImageToVideoReader(int width, int height, int frameRate, int64_t durationMs);

    // Describes the stream; fails only for a frame rate that is not above 0.
    std::shared_ptr<Error> Init(bool softwareDecoding) override;
    // Frame n at trunc(n * 1000 / frame rate) ms while that is not past the duration; then `unit`
    // is emptied on every call.
    std::shared_ptr<Error> NextUnit(std::shared_ptr<MediaUnit>& unit) override;
    std::shared_ptr<MediaAssetTrack> GetVideoTrack() override { return track_; }
    std::shared_ptr<MediaAssetTrack> GetAudioTrack() override { return nullptr; }

private:
    int frameRate_;
    int width_;
    int height_;
    int64_t durationMs_;
    int64_t frameCounter_ = 0;
    std::shared_ptr<MediaAssetTrack> track_;
};

}  // namespace vel
