#include "exporter/video/VideoWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/error.h>
}

#include "editor2/codec/FFmpegEncoder.h"
#include "knife/MachineBudget.h"
#include "llog/llog.h"

namespace vel {

namespace {
constexpr int kLevel50 = 50;
const char kDefaultPreset[] = "veryfast";

struct LevelLimit {
    int level;
    int64_t maxRate;  // H.264: macroblocks per second; HEVC: luma samples per second
    int64_t maxSize;  // H.264: macroblocks per frame; HEVC: luma samples per frame
};

// H.264 Table A-1 from level 4.1 up.
constexpr LevelLimit kH264Levels[] = {
    {41, 245760, 8192},   {42, 522240, 8704},    {50, 589824, 22080},   {51, 983040, 36864},
    {52, 2073600, 36864}, {60, 4177920, 139264}, {61, 8355840, 139264}, {62, 16711680, 139264},
};

// HEVC Table A.8 (main tier) from level 4.1 up.
constexpr LevelLimit kHevcLevels[] = {
    {123, 133693440, 2228224},   {150, 267386880, 8912896},   {153, 534773760, 8912896},     {156, 1069547520, 8912896},
    {180, 1069547520, 35651584}, {183, 2139095040, 35651584}, {186, 4278190080LL, 35651584},
};

// Size, each side (squared, at most 8 times the size limit) and rate within the limit; the rate
// is compared as size x num <= maxRate x den.
template <size_t N>
int LowestLevel(const LevelLimit (&levels)[N], int64_t width, int64_t height, AVRational frameRate) {
    const int64_t num = frameRate.num > 0 && frameRate.den > 0 ? frameRate.num : 0;
    const int64_t den = num > 0 ? frameRate.den : 1;
    for (const LevelLimit& l : levels) {
        const int64_t size = width * height;
        if (size <= l.maxSize && width * width <= 8 * l.maxSize && height * height <= 8 * l.maxSize &&
            size * num <= l.maxRate * den) {
            return l.level;
        }
    }
    return levels[N - 1].level;
}

}  // namespace

int H264LevelFor(int width, int height, AVRational frameRate) {
    // Frame sizes count whole macroblocks.
    return LowestLevel(kH264Levels, (int64_t(width) + 15) / 16, (int64_t(height) + 15) / 16, frameRate);
}

int HevcLevelFor(int width, int height, AVRational frameRate) {
    return LowestLevel(kHevcLevels, width, height, frameRate);
}

namespace {
// x264 reports memory it could not get as an error of the external library, and FFmpeg a codec
// that could not open as the encoder's own error; the allocator's errno says what it was.
std::shared_ptr<Error> NamingMemory(std::shared_ptr<Error> error, const char* where) {
    const bool encoder = error && (error->code == AVERROR_EXTERNAL ||
                                   (error->domain && std::strcmp(error->domain, kFFmpegEncoderErrorDomain) == 0));
    if (encoder && errno == ENOMEM) return NewAVError(AVERROR(ENOMEM), where);
    return error;
}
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
    const int level = H264LevelFor(info_->width, info_->height, *frameRate);
    settings[InputSettingKey::kVideoLevel] = level;
    // About one key frame per second.
    settings[InputSettingKey::kVideoGopSize] = info_->fps;
    settings[InputSettingKey::kEnableVideoHwaccel] = hwaccel;
    // Large pictures bound x264's threads: its automatic count holds pictures for every thread.
    settings[InputSettingKey::kVideoThreads] =
        knife::MachineBudget::Current().EncoderThreads(info_->width, info_->height);
    settings[InputSettingKey::kTimebase] = *timeBase;
    settings[InputSettingKey::kVideoFramerate] = *frameRate;
    settings[InputSettingKey::kVideoPixelFormat] = pixelFormat;

    if (info_->forceCompatibleProfile) {
        if (info_->softwareEncoding) {
            settings[InputSettingKey::kVideoProfile] = std::string("high");
            settings[InputSettingKey::kVideoLevel] = std::max(level, kLevel50);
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
    // The read-back converts with BT.601 coefficients (full range only into YUVJ420P); the
    // pictures keep the source's primaries and transfer.
    settings[InputSettingKey::kVideoColorSpace] = AVCOL_SPC_SMPTE170M;
    settings[InputSettingKey::kVideoColorRange] =
        pixelFormat == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    settings[InputSettingKey::kVideoColorPrimaries] =
        info_->colorPrimaries != AVCOL_PRI_UNSPECIFIED ? info_->colorPrimaries : AVCOL_PRI_BT709;
    settings[InputSettingKey::kVideoColorTransfer] =
        info_->colorTransfer != AVCOL_TRC_UNSPECIFIED ? info_->colorTransfer : AVCOL_TRC_BT709;

    const int chosenLevel = any_cast<int>(settings[InputSettingKey::kVideoLevel]);
    if (videoInputSettingsCallback_) videoInputSettingsCallback_(settings);
    // A caller that switches to HEVC and leaves the level gets the HEVC level for the picture.
    auto codec = settings.find(InputSettingKey::kCodecID);
    auto levelEntry = settings.find(InputSettingKey::kVideoLevel);
    if (codec != settings.end() && any_cast<AVCodecID>(codec->second) == AV_CODEC_ID_HEVC &&
        levelEntry != settings.end() && any_cast<int>(levelEntry->second) == chosenLevel) {
        levelEntry->second = HevcLevelFor(info_->width, info_->height, *frameRate);
    }
    videoInput_ = std::make_shared<MediaAssetWriterFrameInput>(settings);
    // x264 does not survive memory running out in its frame threads: an export that would not fit
    // does not start.
    const auto threads = settings.find(InputSettingKey::kVideoThreads);
    addressNeed_ = info_->softwareEncoding ? knife::MachineBudget::Current().ExportAddressBytes(
                                                 info_->width, info_->height,
                                                 threads != settings.end() ? any_cast<int>(threads->second) : 0)
                                           : 0;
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

    const int64_t left = knife::MachineBudget::Current().AddressSpaceBytes();
    if (addressNeed_ > 0 && left > 0 && left < addressNeed_) {
        LLOG(ERROR) << "the export of " << info_->width << "x" << info_->height << " needs " << (addressNeed_ >> 20)
                    << " MiB of address space, " << (left >> 20) << " MiB are left";
        return NewAVError(AVERROR(ENOMEM), "open encoder");
    }
    writer_ = std::make_shared<MediaAssetWriter>(info_->outputPath, "mp4", settings);
    writer_->AddInput(videoInput_);
    if (audioInput_) writer_->AddInput(audioInput_);
    errno = 0;
    std::shared_ptr<Error> error = NamingMemory(writer_->StartWriting(), "open encoder");
    started_ = error == nullptr;
    return error;
}

std::shared_ptr<Error> VideoWriter::Finish() {
    // A writer that never started has nothing to flush.
    if (!started_) return nullptr;
    return writer_->FinishWriting();
}

std::shared_ptr<Error> VideoWriter::AppendVideo(const std::shared_ptr<MediaSample>& sample) {
    errno = 0;
    return NamingMemory(videoInput_->AppendFrame(sample), "send frame");
}

std::shared_ptr<Error> VideoWriter::AppendAudio(const std::shared_ptr<MediaSample>& sample) {
    if (!audioInput_) return nullptr;
    return audioInput_->AppendFrame(sample);
}

}  // namespace vel
