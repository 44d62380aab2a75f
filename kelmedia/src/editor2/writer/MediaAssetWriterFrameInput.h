// A writer track fed with raw frames: encodes them with its own FFmpegEncoder and writes the
// packets through the writer's muxer. The whole settings map goes to the encoder; the input reads
// the output stream's time base and frame rate, the panorama marks and the fragment size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "editor2/MediaSample.h"
#include "editor2/codec/FFmpegEncoder.h"
#include "editor2/utils/SettingKeys.h"
#include "editor2/writer/AbstractMediaAssetWriterInput.h"

namespace vel {

extern const char kMediaAssetWriterInputErrorDomain[];

class MediaAssetWriterFrameInput : public AbstractMediaAssetWriterInput {
public:
    // kTimebase is required (fatal check): the time base of the frames' timestamps.
    explicit MediaAssetWriterFrameInput(const InputSettings& settings);
    ~MediaAssetWriterFrameInput() override;

    std::shared_ptr<Error> Init(const std::shared_ptr<Muxer>& muxer) override;
    // After an Init that never ran or failed this returns an error; nothing is written.
    std::shared_ptr<Error> Finish() override;
    // Encodes the sample's frame and writes its packets; a new fragment is started first every
    // framesPerFragment frames.
    std::shared_ptr<Error> AppendFrame(const std::shared_ptr<MediaSample>& sample);

private:
    void ParseSetting(InputSettingKey key, const any& value);
    std::shared_ptr<Error> WritePackets(std::vector<std::shared_ptr<KELPacket>>& packets);

    std::shared_ptr<FFmpegEncoder> encoder_;
    InputSettings inputSettings_;
    std::shared_ptr<Muxer> muxer_;
    std::shared_ptr<AVStream> stream_;
    int32_t streamIndex_ = -1;
    AVRational timebase_{0, 1};
    int64_t frameCount_ = 0;
    int32_t framesPerFragment_ = 0;
    std::string sphericalProjection_;
    std::string stereoType_;
};

}  // namespace vel
