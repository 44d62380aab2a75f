/*
 * Reads decoded frames and audio of a file clip, with a worker thread for each video file so that
 * the lens files decode at the same time. FrameExtractor splits the clip into files, keeps a
 * reader for each one that prepares, and for a frame sends the same time to all of them before
 * collecting the futures in file order. A worker sleeps on a condition variable until a request or
 * the stop flag arrives, and answers through a promise. Audio skips the workers and is read on the
 * calling thread from the first reader.
 */
#include "frame_extractor.h"

#include "editor2/preview2/FileClip.h"
#include "editor2/utils/SettingKeys.h"
#include "llog/llog.h"
#include "single_frame_reader.h"

namespace velmedia {
namespace {

constexpr int32_t kVideo = 0;

}  // namespace

AsyncClipReader::AsyncClipReader(std::shared_ptr<SingleFrameReader> reader) : reader_(std::move(reader)) {}

AsyncClipReader::~AsyncClipReader() { Stop(); }

void AsyncClipReader::Start() {
    if (reader_->GetMediaType() != kVideo) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before the thread exists, so a request made right after Start is accepted. If the
        // worker is not waiting yet, its predicate finds pending_ already filled and no wake-up is
        // lost.
        running_ = true;
    }
    worker_ = std::thread(&AsyncClipReader::Run, this);
}

std::future<std::shared_ptr<vel::MediaSample>> AsyncClipReader::RequestFrame(int64_t timeMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto promise = std::make_shared<Promise>();
    std::future<std::shared_ptr<vel::MediaSample>> future = promise->get_future();
    if (stop_ || !running_) {
        promise->set_value(nullptr);
        return future;
    }
    // Overwriting the pointer drops the last reference to an unserved promise, which is what
    // breaks the older future.
    pending_ = promise;
    requestedTimeMs_ = timeMs;
    wakeUp_.notify_one();
    return future;
}

void AsyncClipReader::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wakeUp_.wait(lock, [this] { return pending_ != nullptr || stop_; });
        if (stop_) {
            // Nobody waits forever on a request the worker will not serve.
            if (pending_) pending_->set_value(nullptr);
            pending_.reset();
            return;
        }
        std::shared_ptr<vel::MediaSample> sample;
        // The mutex stays held while decoding. RequestFrame and Stop therefore block until this
        // frame is delivered, and requestedTimeMs_ and pending_ cannot change halfway through.
        reader_->ReadFrame(sample, requestedTimeMs_);
        pending_->set_value(sample);
        pending_.reset();
    }
}

void AsyncClipReader::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        wakeUp_.notify_all();
    }
    if (worker_.joinable()) {
        worker_.join();
        // The join has to happen without mutex_, because the worker needs it to wake up and see
        // stop_.
        worker_ = std::thread();
    }
}

int32_t AsyncClipReader::ExtractAudio(int64_t startSample, int64_t sampleCount, float** channels) {
    return reader_->ExtractAudio(startSample, sampleCount, channels);
}

FrameExtractor::FrameExtractor(std::shared_ptr<vel::Clip> clip, int32_t mediaType, void* hwaccelContext)
    : clip_(std::move(clip)), mediaType_(mediaType) {
    LLOG_CHECK(clip_ && clip_->GetClipType() == vel::ClipType::FILE) << "frame extractor reads file clips only";
    const vel::FileClip& fileClip = *clip_->AsFileClip();
    std::vector<std::shared_ptr<vel::FileClip>> files;
    if (fileClip.IsDualFile()) {
        files = fileClip.SplitByFile();
    } else {
        files.push_back(std::make_shared<vel::FileClip>(fileClip));
    }

    vel::OutputSettings settings;
    settings[vel::OutputSettingKey::kCopyVideoHwaccel] = false;
    settings[vel::OutputSettingKey::kEnableVideoHwaccel] = true;
    // Without a context the key is left out altogether, not stored as null.
    if (hwaccelContext != nullptr) settings[vel::OutputSettingKey::kVideoHwaccelContext] = hwaccelContext;

    for (const auto& file : files) {
        auto reader = std::make_shared<SingleFrameReader>(file, mediaType_, 0);
        if (!reader->Prepare(settings)) continue;
        auto async = std::make_shared<AsyncClipReader>(reader);
        async->Start();
        readers_.push_back(async);
    }
}

FrameExtractor::~FrameExtractor() { Stop(); }

std::shared_ptr<vel::VideoSampleGroup> FrameExtractor::ExtractFrame(int64_t timeMs) {
    if (mediaType_ != kVideo) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // Every request goes out before the first answer is awaited: the files decode side by side.
    std::vector<std::future<std::shared_ptr<vel::MediaSample>>> answers;
    answers.reserve(readers_.size());
    for (const auto& reader : readers_) answers.push_back(reader->RequestFrame(timeMs));
    std::vector<std::shared_ptr<vel::MediaSample>> samples;
    samples.reserve(answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::shared_ptr<vel::MediaSample> sample = answers[i].get();
        // Leaving early drops the remaining futures without waiting for them; their workers still
        // finish and answer promises nobody reads.
        if (!sample) return nullptr;
        const std::shared_ptr<vel::MediaSampleMeta> meta = sample->GetMeta();
        meta->clipIndex = 0;
        meta->fileIndex = static_cast<int32_t>(i);
        // Index and count run over the prepared readers: two lens files give 0 of 2 and 1 of 2.
        meta->fileCount = static_cast<int32_t>(readers_.size());
        meta->mediaTimeMs = meta->sourceTimeMs;
        samples.push_back(sample);
    }
    return std::make_shared<vel::VideoSampleGroup>(samples);
}

int32_t FrameExtractor::ExtractAudio(int64_t startSample, int64_t sampleCount, float** channels) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readers_.empty()) return SingleFrameReader::kWrongMediaType;
    return readers_.front()->ExtractAudio(startSample, sampleCount, channels);
}

int64_t FrameExtractor::DecodedSampleCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return readers_.empty() ? 0 : readers_.front()->Reader().DecodedSampleCount();
}

void FrameExtractor::Stop() {
    // Takes no lock, since ExtractFrame can hold mutex_ while it waits for a worker. The list is
    // filled only in the constructor, so walking it here needs none.
    for (const auto& reader : readers_) reader->Stop();
}

}  // namespace velmedia
