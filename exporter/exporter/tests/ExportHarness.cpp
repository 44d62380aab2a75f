/*
 * Renders pictures that carry their own times, runs one export job with them, and decodes the
 * output so that a test can compare what went in with what came out. UpdateUnit stores the output
 * time that the next RenderUnit draws below the source time, so the two must run in that order.
 * RunJob gathers what the event and render threads report into one Outcome under a mutex, and
 * returns after the end state or the deadline. OutputCodes and OutputAudio then read the finished
 * file through ffmpeg.
 */
#include "ExportHarness.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "TestMedia.h"
#include "av_toolbox/frame_util.h"

namespace vel_testing {

// Bit 0 is leftmost and each bit is 16 columns wide, so 16 bits fill the 256 columns. A set bit is
// bright over dark, a clear one dark over bright: for 5, columns 0-15 and 32-47 are bright in the
// upper 64 rows. Higher bits are dropped, so times must stay below 65536 ms.
void WriteCode(uint8_t* luma, int linesize, int y0, int value) {
    for (int bit = 0; bit < 16; ++bit) {
        const bool set = (value >> bit) & 1;
        for (int y = 0; y < kBand; ++y) {
            const bool top = y < kBand / 2;
            std::memset(luma + static_cast<size_t>(y0 + y) * linesize + bit * 16, set == top ? 235 : 16, 16);
        }
    }
}

std::pair<int, int> ReadCodes(const uint8_t* gray) {
    // The gray picture has no row padding, so the second code starts at byte 256 * 128 = 32768.
    return {vel_testing::ReadFrameIndex(gray, kSize, kSize, kBand),
            vel_testing::ReadFrameIndex(gray + kSize * kBand, kSize, kSize, kBand)};
}

// Takes mutex_ itself, and the mutex is not recursive, so callers must call this before they lock.
void CodeRender::Record() {
    std::lock_guard<std::mutex> lock(mutex_);
    renderThreads_.insert(std::this_thread::get_id());
}

int CodeRender::Prepare() {
    std::lock_guard<std::mutex> lock(mutex_);
    prepareThread_ = std::this_thread::get_id();
    return 0;
}

void CodeRender::PrepareOnRenderThread() {
    Record();
    std::lock_guard<std::mutex> lock(mutex_);
    setUpAndUpdates_.push_back(-1);
}

bool CodeRender::UpdateDiscardUnit(std::shared_ptr<vel::MediaUnit>&, double, double) {
    Record();
    return true;
}

bool CodeRender::UpdateUnit(std::shared_ptr<vel::MediaUnit>& unit) {
    Record();
    auto meta = unit->samples.front()->GetMeta();
    std::lock_guard<std::mutex> lock(mutex_);
    // -2 marks a unit without metadata, apart from the -1 of the set-up call.
    setUpAndUpdates_.push_back(meta ? meta->clipIndex : -2);
    outputMs_ = meta ? meta->mediaTimeMs : -1;
    // False when the metadata is missing or its source time differs from the unit's own time.
    return meta && meta->sourceTimeMs == unit->time;
}

std::shared_ptr<vel::Error> CodeRender::RenderUnit(int64_t timeMs, std::shared_ptr<vel::MediaSample>& frame) {
    Record();
    int call = 0;
    int64_t outputMs = 0;
    {
        // The lock ends before onRender runs, because that hook may block while a test thread
        // reads calls() or threads().
        std::lock_guard<std::mutex> lock(mutex_);
        call = ++calls_;
        outputMs = outputMs_;
    }
    if (onRender) onRender(call);
    // Calls count from 1, so an option left at 0 matches no call.
    if (call == failOnCall) return failure;
    if (call == noPictureOnCall) {
        frame = std::make_shared<vel::MediaSample>(vel::NewAVFrame());
        return nullptr;
    }
    auto picture = vel::NewVideoAVFrame(kSize, kSize, AV_PIX_FMT_YUV420P, 32);
    WriteCode(picture->data[0], picture->linesize[0], 0, static_cast<int>(timeMs));
    WriteCode(picture->data[0], picture->linesize[0], kBand, static_cast<int>(outputMs));
    // Chroma of 128 is neutral, which leaves a gray picture; 4:2:0 planes have half the rows.
    for (int plane = 1; plane < 3; ++plane) {
        std::memset(picture->data[plane], 128, static_cast<size_t>(picture->linesize[plane]) * kSize / 2);
    }
    if (call == badFrameOnCall) {
        // Regions of interest with no record size: the H.264 encoder refuses the picture.
        av_frame_new_side_data(picture.get(), AV_FRAME_DATA_REGIONS_OF_INTEREST, sizeof(AVRegionOfInterest));
    }
    frame = std::make_shared<vel::MediaSample>(picture);
    return nullptr;
}

// Going through RenderUnit keeps the call count, the hook and the chosen failures the same in both
// modes.
std::shared_ptr<vel::Error> CodeRender::SubmitUnit(int64_t timeMs) { return RenderUnit(timeMs, submitted_); }

std::shared_ptr<vel::Error> CodeRender::TakeSubmitted(std::shared_ptr<vel::MediaSample>& frame) {
    Record();
    // The move empties submitted_, so a second take without a new submit yields null.
    frame = std::move(submitted_);
    return nullptr;
}

std::shared_ptr<vel::Error> CodeRender::RenderInsertUnit(int64_t, std::shared_ptr<vel::MediaSample>&) {
    return nullptr;
}

std::shared_ptr<vel::MediaSample> CodeRender::RenderInsertFrame(const std::shared_ptr<vel::MediaSample>&) {
    return nullptr;
}

std::shared_ptr<vel::ExporterInfo> MakeInfo(const std::string& path, int fps) {
    auto info = std::make_shared<vel::ExporterInfo>();
    info->outputPath = path;
    info->width = kSize;
    info->height = kSize;
    info->videoBitrate = 2000000;
    info->fps = fps;
    // Software codecs on both sides keep the job independent of the machine's hardware codecs.
    info->softwareDecoding = true;
    info->softwareEncoding = true;
    return info;
}

std::shared_ptr<vel::ExporterFileClip> Clip(const std::string& path, int64_t start, int64_t end,
                                            std::vector<vel::SpeedSegment> segments) {
    return std::make_shared<vel::ExporterFileClip>(path, start, end, std::move(segments));
}

Outcome RunJob(Job& job) {
    Outcome outcome;
    std::mutex mutex;  // guards outcome while the job runs
    Latch ended;
    auto exporter = std::make_shared<vel::RenderExporter>(job.clips, job.music, 0.5, job.info);
    // Locks and unlocks the mutex itself, so each callback calls it before taking its own lock.
    auto onEventThread = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        outcome.eventThreads.insert(std::this_thread::get_id());
    };
    exporter->stateCallback = [&](vel::Exporter::State state, const std::shared_ptr<vel::Error>& error) {
        onEventThread();
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++outcome.stateCalls;
            outcome.state = state;
            outcome.error = error;
            // Taken at the moment of the end state, so a clip callback that arrives later shows up
            // as a difference from clipsFinished.size().
            outcome.clipsFinishedBeforeState = static_cast<int>(outcome.clipsFinished.size());
        }
        // Counted down last, so the waiting thread finds the outcome already filled in.
        ended.CountDown();
    };
    exporter->progressCallback = [&](double x) {
        onEventThread();
        {
            std::lock_guard<std::mutex> lock(mutex);
            outcome.progress.push_back(x);
        }
        // Runs without the lock, so a hook that blocks or cancels the job does not hold up
        // callbacks on other threads.
        if (job.onProgress) job.onProgress(x);
    };
    // Leaving the callback out lets a test run a job in which no clip can render.
    if (job.installRenderSetup) {
        exporter->setRenderSetupCallback([&](int index, std::shared_ptr<vel::FrameRender>& render) {
            onEventThread();
            if (job.refuseSetup.count(index)) return false;
            render = job.render;
            return true;
        });
    }
    exporter->setClipFinishedCallback([&](int index) {
        std::lock_guard<std::mutex> lock(mutex);
        outcome.clipsFinished.push_back(index);
        outcome.clipFinishedThreads.insert(std::this_thread::get_id());
        return true;
    });
    exporter->setPixelFormatCallback([&](AVPixelFormat& format) {
        onEventThread();
        format = AV_PIX_FMT_YUV420P;
    });
    exporter->setOutputSettingsCallback([&](int, vel::OutputSettings& settings) {
        onEventThread();
        const auto threads = settings.find(vel::OutputSettingKey::kDecodeThreads);
        std::lock_guard<std::mutex> lock(mutex);
        // -1 records that the decoder settings name no thread count.
        outcome.decodeThreads.push_back(threads == settings.end() ? -1 : vel::any_cast<int>(threads->second));
    });
    exporter->setVideoInputSettingsCallback([&](vel::InputSettings&) { onEventThread(); });
    exporter->setWriterSettingsCallback([&](vel::InputSettings&) { onEventThread(); });
    if (job.beforeStart) job.beforeStart(*exporter);
    exporter->start();
    outcome.ended = ended.Wait();
    // The callbacks refer to locals of this function, so the job is released and dropped before
    // they go out of scope.
    exporter->Release();
    exporter.reset();
    std::lock_guard<std::mutex> lock(mutex);
    return outcome;
}

std::vector<std::pair<int, int>> OutputCodes(const std::string& path) {
    int exitCode = -1;
    const std::string gray = vel_testing::RunProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"}, &exitCode);
    EXPECT_EQ(exitCode, 0) << path;
    std::vector<std::pair<int, int>> codes;
    const size_t frameBytes = static_cast<size_t>(kSize) * kSize;
    // Each frame is 65536 bytes, so 196608 bytes give three pairs; an incomplete frame at the end
    // is ignored.
    for (size_t at = 0; at + frameBytes <= gray.size(); at += frameBytes) {
        codes.push_back(ReadCodes(reinterpret_cast<const uint8_t*>(gray.data() + at)));
    }
    return codes;
}

double StreamSeconds(const std::string& path, const std::string& stream) {
    const auto records = vel_testing::Probe(path, "stream", "duration", stream);
    // Only the first matching stream record is used.
    if (records.empty() || !records[0].count("duration")) return -1;
    return std::stod(records[0].at("duration"));
}

std::vector<float> OutputAudio(const std::string& path) {
    int exitCode = -1;
    const std::string raw = vel_testing::RunProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "48000", "-f", "f32le", "-"},
        &exitCode);
    EXPECT_EQ(exitCode, 0) << path;
    // Four bytes make one sample, so 192000 bytes become 48000 samples, one second. The bytes are
    // copied because a string's buffer holds chars, not floats.
    std::vector<float> samples(raw.size() / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace vel_testing
