// The library's one implementation of Source: a thin facade over MediaSourceImpl, which prepares
// the file, runs the render worker and answers the requests.
#pragma once

#include <memory>

#include "source.h"

namespace velmedia {

class MediaSourceImpl;
class DialogProcess;

class MediaSource : public Source {
public:
    explicit MediaSource(const std::string& path);
    ~MediaSource() override;
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    bool Prepare() override;
    void Close() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    RatioPair GetFrameRateRatio() override;
    double GetFrameRate() override;
    double GetDuration() override;
    void SetOptions(const MediaOptions& options) override;
    void SetMediaCase(int32_t mediaCase) override;
    void SetStabilizationEnabled(bool enabled) override;
    const SourceInfo* GetSourceInfo() override;
    const MediaOptions* GetOptions() override;
    void ShowSettingsDialog(MediaOptions* options, const std::string& path) override;
    bool HasVideo() override;
    double GetAudioSampleRate() override;
    int32_t GetAudioChannels() override;
    RatioPair GetTimeBase() override;
    int64_t GetAudioSampleCount() override;
    bool HasAudio() override;
    int32_t GetVideoFrameBGRA(int64_t timeMs, uint8_t* pixels) override;
    int32_t GetVideoFrameYUV420P(int64_t timeMs, uint8_t* planes[3], int32_t strides[3]) override;
    int32_t GetAudioFrame(int64_t position, int64_t count, float** channels) override;
    std::string GetUrl() override;

private:
    std::unique_ptr<MediaSourceImpl> impl_;
    // The last settings dialog started; a new launch or the facade's end ends one still open.
    std::unique_ptr<DialogProcess> dialog_;
};

}  // namespace velmedia
