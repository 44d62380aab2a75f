// The stabiliser of a video: feeds the file's gyroscope samples into the gyro stabiliser, smooths
// the camera path with a footage filter and answers rotations for frame times, with the gyroscope
// delay, the exposure time and timelapse timing taken into account.
//
// The smoothing mode belongs to each render: WithMode hands out stabilisers that share one file's
// samples, gyro stabiliser and smoothed paths, each with a mode of its own, so that one render's
// mode never reaches another's.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "Stabilization/FootageSmoother.h"
#include "Stabilization/RawData.h"
#include "Stabilization/Stabilizer.h"

namespace vel {
namespace Stabilizer {
class GyroStabilizer;
}
}  // namespace vel

namespace kelrender {

struct SequenceStabilizerOptions {
    bool autoMode = true;
    int32_t mode = 0;
    bool fileBacked = false;
    int64_t batchSize = kGyroChunkSamples;
    bool loadNow = true;
};

class SequenceStabilizer : public Stabilizer {
public:
    // type: 6 for bullet-time footage, 8 otherwise.
    SequenceStabilizer(std::shared_ptr<GyroRawData> gyro, std::shared_ptr<ExposureRawData> exposure,
                       std::shared_ptr<TimelapseRawData> timelapse, int32_t mode, int32_t type);
    ~SequenceStabilizer() override;

    void LoadData() override;
    glm::mat4 GetRotationMatrix(double timeMs) override;
    glm::quat GetRotation(double timeMs) override;
    double MapTime(double frameTimeMs) override;
    // Changes this stabiliser's mode only; a mode the file was not smoothed for yet is smoothed
    // over the loaded span without holding up the queries of the other modes.
    void SetMode(int mode) override;
    int GetMode() const override { return mode_; }
    SequenceStabilizer* AsSequence() override { return this; }

    // A stabiliser of the same file with its own mode, and this one's gyro delay and sweep.
    std::shared_ptr<SequenceStabilizer> WithMode(int mode);

    // The longest step between the samples the screen stands in across a held stretch: under the
    // orientation filter's gap, by a margin for the times' rounding to seconds, so each is integrated.
    static int64_t HoldStepMs();

    // Seconds between the camera-path samples the smoother takes.
    double SmoothingStep() const { return SmoothingStep(mode_); }

    // How the file's samples are fed, which every render of the file shares: taken until the
    // samples are loaded or a render's stabiliser is made (WithMode), ignored with a warning after.
    void SetBatchSize(int64_t size);
    void SetBackwardPass(int on);
    void SetWindowSize(int n);
    // This stabiliser's own: no other render of the file sees them.
    void SetGyroDelay(float ms) { gyroDelay_ = ms; }
    void SetSweepTime(float ms) { sweepTime_ = ms; }

    int64_t GetTimeOffset() const { return shared_->timeOffset; }
    const std::shared_ptr<ExposureRawData>& GetExposure() const { return shared_->exposure; }
    const std::shared_ptr<TimelapseRawData>& GetTimelapse() const { return shared_->timelapse; }
    int32_t GetType() const { return shared_->type; }
    int64_t GetBatchSize() const { return shared_->batchSize; }
    bool GetBackwardPass() const { return shared_->backwardPass; }
    float GetGyroDelay() const { return gyroDelay_; }
    // The rolling-shutter sweep (milliseconds), read by the dynamic-vertex render objects.
    float GetSweepTime() const { return sweepTime_; }
    // How many samples the gyro stabiliser last received in one call.
    int64_t GetLastFeedCount() const { return shared_->lastFeedCount; }
    double GetLoadedStart() const { return shared_->loadedStart; }
    // The samples, once loaded, were refused as a whole: the stabiliser turns nothing.
    bool Refused() const { return shared_->refused; }
    double GetLoadedEnd() const { return shared_->loadedEnd; }

private:
    // What the stabilisers of one file share.
    struct Shared {
        std::shared_ptr<GyroRawData> gyro;
        std::shared_ptr<ExposureRawData> exposure;
        std::shared_ptr<TimelapseRawData> timelapse;
        int32_t type = 8;
        int gyroKind = 0;
        int64_t timeOffset = 0;
        std::unique_ptr<vel::Stabilizer::GyroStabilizer> gyroStabilizer;
        // Held over a whole load, so that renders that ask at once load the samples once.
        std::mutex loadMutex;
        // Guards the smoothers and the feeding of samples.
        std::mutex mutex;
        // The smoothed path of every mode asked for so far.
        std::map<int32_t, std::shared_ptr<FootageSmoother>> smoothers;
        double loadedStart = std::numeric_limits<double>::min();
        double loadedEnd = std::numeric_limits<double>::max();
        bool fed = false;
        // The feeding below is fixed: the samples are being loaded or the file is shared.
        bool settled = false;
        int32_t windowOverride = -1;
        bool backwardPass = true;
        int64_t batchSize = 0;
        int64_t lastFeedCount = 0;
        int64_t fedCount = 0;
        std::atomic<bool> refused{false};
    };

    SequenceStabilizer(std::shared_ptr<Shared> shared, int32_t mode, float gyroDelay, float sweepTime);
    void FeedChunk(const RawGyroItem* records, size_t count, int chunkIndex);
    // Whether the feeding can still change; warns that `setter` is ignored when not. Under the mutex.
    bool FeedingOpen(const char* setter) const;
    double SmoothingStep(int32_t mode) const;
    // The smoother of this stabiliser's mode, made and run over the loaded span when new.
    std::shared_ptr<FootageSmoother> Smoother();

    std::shared_ptr<Shared> shared_;
    std::atomic<int32_t> mode_{0};
    float gyroDelay_ = 0;
    float sweepTime_ = 0;
};

}  // namespace kelrender
