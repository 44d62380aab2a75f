// Plays a list of music clips one after the other as one endless stream of audio units with its
// own gap-free timestamps, and goes on with silence once the list is used up.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

#include "editor2/utils/Error.h"
#include "exporter/audio/audioReader.h"
#include "exporter/util/ExporterFileClip.h"
#include "exporter/video/MediaUnit.h"

namespace vel {

class BgmReader {
public:
    explicit BgmReader(const std::vector<std::shared_ptr<ExporterFileClip>>& clips);

    // Opens the first clip and takes the music's format from it; nothing to do for an empty list.
    std::shared_ptr<Error> Init();
    // The next music unit, or silence after the last clip. Its time and its sample's pts count the
    // samples handed out so far, in GetTimeBase().
    std::shared_ptr<Error> Read(std::shared_ptr<MediaUnit>& unit);
    void MakeSilence(std::shared_ptr<MediaUnit>& unit);
    // The position of the next frame of silence, advancing by one frame.
    int64_t NextPts();

    // One tick per music sample: {1, sample rate of the first clip}.
    AVRational GetTimeBase() const { return timeBase_; }
    int GetSamplesPerFrame() const { return samplesPerFrame_; }

private:
    std::shared_ptr<Error> OpenCurrent();

    int samplesPerFrame_ = 1024;
    int sampleRate_ = 48000;
    // Without a clip the silence has the export's shape.
    int sampleFormat_ = AV_SAMPLE_FMT_FLTP;
    uint64_t channelLayout_ = AV_CH_LAYOUT_STEREO;
    AVRational timeBase_{1, 48000};
    int64_t position_ = 0;  // samples handed out, music and silence alike
    std::vector<std::shared_ptr<ExporterFileClip>> clips_;
    size_t currentClip_ = 0;
    std::shared_ptr<AudioReader> currentReader_;
};

}  // namespace vel
