// The reader behind every export clip: initialised once, then asked for the clip's units in time
// order until it has none left.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "editor2/MediaAsset.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"
#include "exporter/video/MediaUnit.h"

namespace vel {

using OutputSettingCallback = std::function<void(OutputSettings&)>;

class VideoReader {
public:
    virtual ~VideoReader();

    // softwareDecoding turns hardware decoding off.
    virtual std::shared_ptr<Error> Init(bool softwareDecoding) = 0;
    // On success `unit` becomes the next unit; at the end of the clip it is left as it was passed.
    virtual std::shared_ptr<Error> NextUnit(std::shared_ptr<MediaUnit>& unit) = 0;
    virtual std::shared_ptr<MediaAssetTrack> GetVideoTrack() = 0;
    // Empty when the clip has no audio.
    virtual std::shared_ptr<MediaAssetTrack> GetAudioTrack() = 0;

    // Lets the caller change the video decoder's settings; set before Init.
    void SetOutputSettingCallback(const OutputSettingCallback& callback) { outputSettingCallback_ = callback; }

protected:
    OutputSettingCallback outputSettingCallback_;
};

// Where the audio and the video of a file reader stand. The track that is behind goes next, video
// first on equal times; an ended track jumps just past the other one.
struct UnitClock {
    bool videoEnded = false;
    bool audioEnded = false;
    int64_t lastVideoMs = 0;
    int64_t lastAudioMs = 0;

    bool Ended() const { return videoEnded && audioEnded; }
    bool AudioTurn() const { return lastAudioMs < lastVideoMs || videoEnded; }
    void EndAudio() {
        audioEnded = true;
        lastAudioMs = lastVideoMs + 1;
    }
    void EndVideo() {
        videoEnded = true;
        lastVideoMs = lastAudioMs + 1;
    }
};

// A decoded frame's time in ms.
int64_t FrameTimeMs(const MediaSample& sample, AVRational timeBase);

}  // namespace vel
