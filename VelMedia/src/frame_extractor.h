// Decoded material of one clip for a media source: for a time, the frames of all lens files of the
// clip as one sample group (one decoding thread per file, so the lenses decode in parallel); for
// audio, a run of samples of the clip's first file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "editor2/MediaSample.h"

namespace vel {
class Clip;
}

namespace velmedia {

class SingleFrameReader;

// One decoding thread in front of one single-frame reader: a request hands the worker a time and
// returns the future of its frame (an empty sample when there is none).
class AsyncClipReader {
public:
    explicit AsyncClipReader(std::shared_ptr<SingleFrameReader> reader);
    // Stops and joins the worker when the owner did not.
    ~AsyncClipReader();
    AsyncClipReader(const AsyncClipReader&) = delete;
    AsyncClipReader& operator=(const AsyncClipReader&) = delete;

    // Starts the worker of a video reader; nothing for others. Once.
    void Start();
    // A request not yet taken by the worker is replaced (its future reports a broken promise). A
    // request that no worker will take (stopped, or no worker) is answered at once, empty.
    std::future<std::shared_ptr<vel::MediaSample>> RequestFrame(int64_t timeMs);
    // Ends the worker; a request still pending is answered with an empty sample.
    void Stop();
    // On the caller's thread.
    int32_t ExtractAudio(int64_t startSample, int64_t sampleCount, float** channels);
    SingleFrameReader& Reader() { return *reader_; }

private:
    using Promise = std::promise<std::shared_ptr<vel::MediaSample>>;

    void Run();

    std::shared_ptr<SingleFrameReader> reader_;
    std::thread worker_;
    std::mutex mutex_;
    int64_t requestedTimeMs_ = 0;
    bool stop_ = false;
    bool running_ = false;  // a worker was started
    std::condition_variable wakeUp_;
    std::shared_ptr<Promise> pending_;
};

class FrameExtractor {
public:
    // clip: a file clip (anything else is a fatal check); mediaType 0 video, 1 audio;
    // hwaccelContext: the decoder's hardware context, or null. Files whose reader cannot be
    // prepared are left out.
    FrameExtractor(std::shared_ptr<vel::Clip> clip, int32_t mediaType, void* hwaccelContext);
    // Stops the workers when the owner did not.
    ~FrameExtractor();
    FrameExtractor(const FrameExtractor&) = delete;
    FrameExtractor& operator=(const FrameExtractor&) = delete;

    // One sample per file, in file order; null when a file has no frame for the time (or on the
    // audio extractor).
    std::shared_ptr<vel::VideoSampleGroup> ExtractFrame(int64_t timeMs);
    // The first file's samples; see SingleFrameReader::ExtractAudio. -1 without a reader.
    int32_t ExtractAudio(int64_t startSample, int64_t sampleCount, float** channels);
    // Samples per channel that decode in the first file; see SingleFrameReader. 0 without a reader.
    int64_t DecodedSampleCount();
    void Stop();

    // Files that prepared (one reader and, for video, one worker each).
    size_t ReaderCount() const { return readers_.size(); }

private:
    std::vector<std::shared_ptr<AsyncClipReader>> readers_;
    std::shared_ptr<vel::Clip> clip_;
    std::mutex mutex_;
    int32_t mediaType_ = 0;
};

}  // namespace velmedia
