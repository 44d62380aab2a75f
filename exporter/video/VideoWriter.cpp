#include "exporter/video/VideoWriter.h"

#include <map>
#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "llog/llog.h"

namespace vel {

namespace {
constexpr int kLevel41 = 41;
constexpr int kLevel50 = 50;
const char kDefaultPreset[] = "veryfast";
}  // namespace

VideoWriter::VideoWriter(const std::shared_ptr<ExporterInfo>& info) : info_(info) {}

void VideoWriter::SetVideoInputSettingsCallback(const InputSettingsCallback& callback) {
    videoInputSettingsCallback_ = callback;
}

void VideoWriter::SetWriterSettingsCallback(const InputSettingsCallback& callback) {
    writerSettingsCallback_ = callback;
}

void VideoWriter::SetupVideoInput(AVPixelFormat pixelFormat, bool hwaccel, const AVRational* timeBase,
                                  const AVRational* frameRate) {
    // Every value keeps the exact type its reader casts to.
    InputSettings settings;
    settings[InputSettingKey::kCodecID] = AV_CODEC_ID_H264;
    settings[InputSettingKey::kVideoWidth] = info_->width;
    settings[InputSettingKey::kVideoHeight] = info_->height;
    settings[InputSettingKey::kVideoBitrate] = info_->videoBitrate;
    settings[InputSettingKey::kVideoLevel] = kLevel41;
    // About one key frame per second.
    settings[InputSettingKey::kVideoGopSize] = info_->fps;
    settings[InputSettingKey::kEnableVideoHwaccel] = hwaccel;
    settings[InputSettingKey::kVideoThreads] = 0;
    settings[InputSettingKey::kTimebase] = *timeBase;
    settings[InputSettingKey::kVideoFramerate] = *frameRate;
    settings[InputSettingKey::kVideoPixelFormat] = pixelFormat;

    if (info_->forceCompatibleProfile) {
        if (info_->softwareEncoding) {
            settings[InputSettingKey::kVideoProfile] = std::string("high");
            settings[InputSettingKey::kVideoLevel] = kLevel50;
        } else {
            settings[InputSettingKey::kForceVideotoolbox4KAlbumCompatible] = true;
        }
    }
    if (info_->softwareEncoding) {
        settings[InputSettingKey::kVideoPreset] =
            info_->encoderPreset ? std::string(*info_->encoderPreset) : std::string(kDefaultPreset);
    }
    if (info_->sphericalMetadata) {
        settings[InputSettingKey::kSphericalProjection] = std::string("equirectangular");
        settings[InputSettingKey::kStereoType] = std::string("mono");
    }
    if (videoInputSettingsCallback_) videoInputSettingsCallback_(settings);
    videoInput_ = std::make_shared<MediaAssetWriterFrameInput>(settings);
}

void VideoWriter::SetupAudioInput(AVSampleFormat sampleFormat, int sampleRate, uint64_t channelLayout, int bitRate,
                                  const AVRational* timeBase) {
    InputSettings settings;
    settings[InputSettingKey::kCodecID] = AV_CODEC_ID_AAC;
    settings[InputSettingKey::kAudioSampleFormat] = sampleFormat;
    settings[InputSettingKey::kAudioSampleRate] = sampleRate;
    // The encoder reads the mask as unsigned long long.
    settings[InputSettingKey::kAudioChannelLayout] = static_cast<unsigned long long>(channelLayout);
    settings[InputSettingKey::kAudioBitrate] = bitRate;
    settings[InputSettingKey::kTimebase] = *timeBase;
    audioInput_ = std::make_shared<MediaAssetWriterFrameInput>(settings);
}

std::shared_ptr<Error> VideoWriter::Start() {
    LLOG_CHECK(videoInput_ != nullptr) << "VideoWriter: SetupVideoInput must run before Start";
    std::map<std::string, std::string> metadata;
    if (info_->make) metadata["make"] = *info_->make;
    if (info_->model) metadata["model"] = *info_->model;
    if (info_->comment) metadata["comment"] = *info_->comment;

    InputSettings settings;
    if (!metadata.empty()) settings[InputSettingKey::kMetadata] = metadata;
    settings[InputSettingKey::kFragmentedMp4] = info_->fragmentedMp4 == 1;
    if (writerSettingsCallback_) writerSettingsCallback_(settings);

    writer_ = std::make_shared<MediaAssetWriter>(info_->outputPath, "mp4", settings);
    writer_->AddInput(videoInput_);
    if (audioInput_) writer_->AddInput(audioInput_);
    std::shared_ptr<Error> error = writer_->StartWriting();
    started_ = error == nullptr;
    return error;
}

std::shared_ptr<Error> VideoWriter::Finish() {
    // A writer that never started has nothing to flush.
    if (!started_) return nullptr;
    return writer_->FinishWriting();
}

std::shared_ptr<Error> VideoWriter::AppendVideo(const std::shared_ptr<MediaSample>& sample) {
    return videoInput_->AppendFrame(sample);
}

std::shared_ptr<Error> VideoWriter::AppendAudio(const std::shared_ptr<MediaSample>& sample) {
    if (!audioInput_) return nullptr;
    return audioInput_->AppendFrame(sample);
}

}  // namespace vel
