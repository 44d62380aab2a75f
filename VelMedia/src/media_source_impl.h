// One opened camera file behind a MediaSource: the files of the recording, the stream properties,
// the decoders and the stabiliser, and the render worker that owns the source's GL context and
// renders every requested frame (the host thread hands it one request at a time and waits).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "source.h"

typedef struct CUctx_st* CUcontext;

namespace Oryol {
class OffscreenEnv;
}
namespace vel {
class MediaSample;
class VideoSampleGroup;
}  // namespace vel
namespace kelrender {
class Asset;
class OffscreenRender;
class Source;
class Stabilizer;
class RenderModelType;
}  // namespace kelrender

namespace velmedia {

class FrameExtractor;

class MediaSourceImpl {
public:
    // One frame request: the decoded frames of the moment (empty for a photo) and the sample whose
    // frame planes are the caller's buffers.
    struct RenderTask {
        std::shared_ptr<vel::VideoSampleGroup> group;
        std::shared_ptr<vel::MediaSample> sample;
        int32_t result = -1;  // 0 once rendered into the caller's buffers
    };

    explicit MediaSourceImpl(const std::string& path);
    ~MediaSourceImpl();
    MediaSourceImpl(const MediaSourceImpl&) = delete;
    MediaSourceImpl& operator=(const MediaSourceImpl&) = delete;

    // Opens the recording and fills the properties; false (logged) when it cannot be loaded.
    bool Prepare();
    // Stops the worker (which releases its GPU side on its own thread) and the decoders; again: nothing.
    void Close();
    // Copied whole into the pending record; the worker applies it before the next frame.
    void SetOptions(const MediaOptions& options);
    std::string GetUrl() const { return urls_.empty() ? std::string() : urls_.front(); }

    int32_t GetVideoFrameBGRA(int64_t timeMs, uint8_t* pixels);
    int32_t GetVideoFrameYUV420P(int64_t timeMs, uint8_t* planes[3], int32_t strides[3]);
    int32_t GetVideoFrame(int64_t timeMs, const std::shared_ptr<vel::MediaSample>& sample);
    int32_t GetAudioFrame(int64_t position, int64_t count, float** channels);

    // Properties, fixed by Prepare.
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    RatioPair FrameRateRatio() const { return {frameRate_.second, frameRate_.first}; }
    double FrameRate() const;
    double Duration() const { return duration_; }
    bool HasVideo() const { return hasVideo_; }
    bool HasAudio() const { return hasAudio_; }
    int64_t AudioSampleRate() const { return audioSampleRate_; }
    int32_t AudioChannels() const { return audioChannels_; }
    int64_t AudioSampleCount() const { return audioSampleCount_; }
    RatioPair TimeBase() const { return {timeBase_.second, timeBase_.first}; }
    const SourceInfo* Info() const { return &info_; }
    MediaOptions* Options() { return &options_; }

private:
    bool PrepareImage();
    bool PrepareVideo();
    void InitCuda();
    void RenderLoop();
    // False (logged) when no GL context could be made.
    bool SetupRender();
    bool RenderFrame(const std::shared_ptr<vel::MediaSample>& sample);
    void ApplyStabilization();
    void ApplyMediaCase();
    std::string ResolveOffset() const;
    // On the worker, context current, before it ends.
    void ReleaseRender();

    std::vector<std::string> urls_;
    std::shared_ptr<kelrender::OffscreenRender> renderer_;
    std::shared_ptr<Oryol::OffscreenEnv> env_;
    std::shared_ptr<kelrender::Asset> asset_;
    std::shared_ptr<kelrender::Stabilizer> stabilizer_;
    std::shared_ptr<kelrender::Source> source_;
    std::shared_ptr<FrameExtractor> videoExtractor_;
    std::shared_ptr<FrameExtractor> audioExtractor_;
    std::thread worker_;
    std::shared_ptr<RenderTask> task_;
    std::mutex taskMutex_;
    std::condition_variable taskReady_;
    std::condition_variable taskDone_;
    bool stop_ = false;
    // The worker tried to set up its GPU side; renderReady_: with a GL context.
    bool renderSetUp_ = false;
    bool renderReady_ = false;
    std::pair<int32_t, int32_t> timeBase_{0, 0};  // numerator, denominator
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::pair<int32_t, int32_t> frameRate_{0, 0};  // numerator, denominator
    double duration_ = 0;
    int64_t audioSampleCount_ = 0;
    int64_t audioSampleRate_ = 0;
    int32_t audioChannels_ = 0;
    int32_t audioFrameSize_ = 0;
    bool isVideoFile_ = false;
    MediaOptions options_;
    std::unique_ptr<MediaOptions> pendingOptions_;
    SourceInfo info_;
    CUcontext cudaContext_ = nullptr;
    // Chroma rows of an odd height beyond the caller's planes land here (host thread's request).
    std::vector<uint8_t> chromaScratch_;
};

}  // namespace velmedia
