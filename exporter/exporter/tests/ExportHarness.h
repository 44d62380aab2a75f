// A CPU frame renderer and a job driver for export engine tests. The renderer writes each unit's
// source time (top half) and output time (bottom half) into a 256 x 256 picture as the block code
// that vel_testing::ReadFrameIndex reads, can fail or block on a chosen call, and records the
// threads it runs on.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "exporter/exporter/RenderExporter.h"

namespace vel_testing {

constexpr int kSize = 256;  // output width and height
constexpr int kBand = 128;  // each code takes half the picture

// Counts down to zero; waits have a deadline so a broken job fails the test instead of hanging.
class Latch {
public:
    explicit Latch(int count = 1) : count_(count) {}
    void CountDown() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ > 0 && --count_ == 0) done_.notify_all();
    }
    bool Wait(std::chrono::seconds deadline = std::chrono::seconds(120)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return done_.wait_for(lock, deadline, [&] { return count_ == 0; });
    }
    bool Done() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_ == 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    int count_;
};

// Writes `value` (16 bits) as the block code into rows [y0, y0 + 128) of a luma plane.
void WriteCode(uint8_t* luma, int linesize, int y0, int value);
// Reads both codes of a 256 x 256 gray picture: {source ms, output ms}; -1 where unreadable.
std::pair<int, int> ReadCodes(const uint8_t* gray);

class CodeRender : public vel::FrameRender {
public:
    int Prepare() override;
    void PrepareOnRenderThread() override;
    bool UpdateDiscardUnit(std::shared_ptr<vel::MediaUnit>& unit, double speed, double ratio) override;
    bool UpdateUnit(std::shared_ptr<vel::MediaUnit>& unit) override;
    std::shared_ptr<vel::Error> RenderUnit(int64_t timeMs, std::shared_ptr<vel::MediaSample>& frame) override;
    std::shared_ptr<vel::Error> RenderInsertUnit(int64_t timeMs, std::shared_ptr<vel::MediaSample>& frame) override;
    std::shared_ptr<vel::MediaSample> RenderInsertFrame(const std::shared_ptr<vel::MediaSample>& entry) override;
    // With twoSteps, SubmitUnit makes the picture RenderUnit would and TakeSubmitted hands it on.
    bool RendersInTwoSteps() const override { return twoSteps; }
    std::shared_ptr<vel::Error> SubmitUnit(int64_t timeMs) override;
    std::shared_ptr<vel::Error> TakeSubmitted(std::shared_ptr<vel::MediaSample>& frame) override;

    // Set before the job starts.
    bool twoSteps = false;
    int failOnCall = 0;      // RenderUnit call N (from 1) returns `failure`
    int badFrameOnCall = 0;  // RenderUnit call N returns a frame the encoder refuses
    int noPictureOnCall = 0;  // RenderUnit call N returns a frame without planes
    std::shared_ptr<vel::Error> failure = vel::NewError(-7, "TestRender", "render failed");
    // Runs at the start of every RenderUnit call with the call number (from 1).
    std::function<void(int call)> onRender;

    std::set<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return renderThreads_;
    }
    std::thread::id prepareThread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return prepareThread_;
    }
    int calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // In call order: -1 for PrepareOnRenderThread, the clip index for UpdateUnit.
    std::vector<int> setUpAndUpdates() {
        std::lock_guard<std::mutex> lock(mutex_);
        return setUpAndUpdates_;
    }

private:
    void Record();

    std::mutex mutex_;
    std::set<std::thread::id> renderThreads_;
    std::thread::id prepareThread_;
    int calls_ = 0;
    std::vector<int> setUpAndUpdates_;
    int64_t outputMs_ = 0;
    std::shared_ptr<vel::MediaSample> submitted_;
};

// What one job reported.
struct Outcome {
    bool ended = false;  // the state callback ran before the deadline
    int stateCalls = 0;
    vel::Exporter::State state = vel::Exporter::kError;
    std::shared_ptr<vel::Error> error;
    std::vector<double> progress;
    std::vector<int> clipsFinished;  // in call order
    int clipsFinishedBeforeState = -1;
    std::set<std::thread::id> eventThreads;  // every callback documented for the event thread
    std::set<std::thread::id> clipFinishedThreads;
    std::vector<int> decodeThreads;  // asked of each clip's decoder, as the settings callback sees them
};

struct Job {
    std::vector<std::shared_ptr<vel::ExporterFileClip>> clips;
    std::vector<std::shared_ptr<vel::ExporterFileClip>> music;
    std::shared_ptr<vel::ExporterInfo> info;
    std::shared_ptr<CodeRender> render = std::make_shared<CodeRender>();
    // Clip indexes for which the render set-up callback answers false.
    std::set<int> refuseSetup;
    bool installRenderSetup = true;
    // Runs on the event thread with each progress value.
    std::function<void(double)> onProgress;
    // Runs after the job was made, before start.
    std::function<void(vel::RenderExporter&)> beforeStart;
};

// A software-encoded 256 x 256 export to `path` at `fps` (or the exact `frameRate` when given).
std::shared_ptr<vel::ExporterInfo> MakeInfo(const std::string& path, int fps);
std::shared_ptr<vel::ExporterFileClip> Clip(const std::string& path, int64_t start, int64_t end,
                                            std::vector<vel::SpeedSegment> segments = {});
// Runs the job to its end state and releases it.
Outcome RunJob(Job& job);

// Decoded pictures of the output's video: {source ms, output ms} per frame, in order.
std::vector<std::pair<int, int>> OutputCodes(const std::string& path);
// The stream's duration in seconds as ffprobe reports it; -1 without that stream.
double StreamSeconds(const std::string& path, const std::string& stream);
// Mono float samples at 48 kHz of the output's audio.
std::vector<float> OutputAudio(const std::string& path);

}  // namespace vel_testing
