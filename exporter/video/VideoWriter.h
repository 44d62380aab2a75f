// The output side of an export: turns the job's settings into the settings of one MP4 writer, its
// H.264 video input and its optional AAC audio input, and hands them every frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

#include "editor2/MediaSample.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"
#include "editor2/writer/MediaAssetWriter.h"
#include "editor2/writer/MediaAssetWriterFrameInput.h"
#include "exporter/util/ExporterInfo.h"

namespace vel {

// The lowest H.264 level from 4.1 up whose frame-size and macroblock-rate limits hold for the
// picture (level_idc: 41, 42, 50 ... 62); the highest level when none does.
int H264LevelFor(int width, int height, AVRational frameRate);
// The same for HEVC's main tier, as general_level_idc (123 for 4.1, 150 for 5 ... 186).
int HevcLevelFor(int width, int height, AVRational frameRate);

// May add, change or remove entries; a changed entry keeps its value type.
using InputSettingsCallback = std::function<void(InputSettings&)>;

class VideoWriter {
public:
    explicit VideoWriter(const std::shared_ptr<ExporterInfo>& info);

    void SetVideoInputSettingsCallback(const InputSettingsCallback& callback);
    void SetWriterSettingsCallback(const InputSettingsCallback& callback);

    void SetupVideoInput(AVPixelFormat pixelFormat, bool hwaccel, const AVRational* timeBase,
                         const AVRational* frameRate);
    void SetupAudioInput(AVSampleFormat sampleFormat, int sampleRate, uint64_t channelLayout, int bitRate,
                         const AVRational* timeBase);

    // Needs SetupVideoInput first. Returns the writer's start error, AVERROR(ENOMEM) when a
    // software encode would not fit in the address space left or its encoder ran out of memory
    // while opening.
    std::shared_ptr<Error> Start();
    // Flushes the encoders and writes the trailer; a second call adds nothing.
    std::shared_ptr<Error> Finish();
    std::shared_ptr<Error> AppendVideo(const std::shared_ptr<MediaSample>& sample);
    // Without an audio input the frame is dropped and the call succeeds.
    std::shared_ptr<Error> AppendAudio(const std::shared_ptr<MediaSample>& sample);

private:
    std::shared_ptr<ExporterInfo> info_;
    std::shared_ptr<MediaAssetWriter> writer_;
    std::shared_ptr<MediaAssetWriterFrameInput> videoInput_;
    std::shared_ptr<MediaAssetWriterFrameInput> audioInput_;
    InputSettingsCallback videoInputSettingsCallback_;
    InputSettingsCallback writerSettingsCallback_;
    bool started_ = false;
    // What the export maps once the encoder opens; 0 where that is not known (hardware encoding).
    int64_t addressNeed_ = 0;
};

}  // namespace vel
