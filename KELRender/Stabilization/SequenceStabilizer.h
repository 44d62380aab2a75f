// The stabiliser of a video: feeds the file's gyroscope samples into the gyro stabiliser, smooths
// the camera path with a footage filter and answers rotations for frame times, with the gyroscope
// delay, the exposure time and timelapse timing taken into account.
#pragma once

#include <cstdint>
#include <limits>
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
    int64_t batchSize = 65536;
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
    void SetMode(int mode) override;
    int GetMode() const override { return mode_; }
    SequenceStabilizer* AsSequence() override { return this; }

    // Seconds between the camera-path samples the smoother takes.
    double SmoothingStep() const;

    void SetBatchSize(int64_t size) { batchSize_ = size; }
    void SetBackwardPass(int on) { backwardPass_ = on != 0; }
    void SetGyroDelay(float ms) { gyroDelay_ = ms; }
    void SetSweepTime(float ms) { sweepTime_ = ms; }
    void SetWindowSize(int n);

    int64_t GetTimeOffset() const { return timeOffset_; }
    const std::shared_ptr<ExposureRawData>& GetExposure() const { return exposure_; }
    const std::shared_ptr<TimelapseRawData>& GetTimelapse() const { return timelapse_; }
    int32_t GetType() const { return type_; }
    int64_t GetBatchSize() const { return batchSize_; }
    bool GetBackwardPass() const { return backwardPass_; }
    float GetGyroDelay() const { return gyroDelay_; }
    // The rolling-shutter sweep (milliseconds), read by the dynamic-vertex render objects.
    float GetSweepTime() const { return sweepTime_; }
    // How many samples the gyro stabiliser last received in one call.
    int64_t GetLastFeedCount() const { return lastFeedCount_; }
    double GetLoadedStart() const { return loadedStart_; }
    double GetLoadedEnd() const { return loadedEnd_; }

private:
    void FeedChunk(const RawGyroItem* records, size_t count, int chunkIndex);

    std::shared_ptr<GyroRawData> gyro_;
    std::shared_ptr<ExposureRawData> exposure_;
    std::shared_ptr<TimelapseRawData> timelapse_;
    int32_t mode_ = 0;
    int32_t type_ = 8;
    int gyroKind_ = 0;
    int64_t timeOffset_ = 0;
    std::unique_ptr<vel::Stabilizer::GyroStabilizer> gyroStabilizer_;
    std::unique_ptr<FootageSmoother> smoother_;
    std::mutex mutex_;
    double loadedStart_ = std::numeric_limits<double>::min();
    double loadedEnd_ = std::numeric_limits<double>::max();
    bool fed_ = false;
    float sweepTime_ = 0;
    int32_t windowOverride_ = -1;
    bool backwardPass_ = true;
    int64_t batchSize_ = 0;
    float gyroDelay_ = 0;
    int64_t lastFeedCount_ = 0;
};

}  // namespace kelrender
