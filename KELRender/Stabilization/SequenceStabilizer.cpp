#include "Stabilization/SequenceStabilizer.h"

#include <cmath>
#include <exception>
#include <vector>

#include <glm/gtx/euler_angles.hpp>

#include "gyrostab/GyroSample.h"
#include "gyrostab/GyroStabilizer.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr double kHalfPi = 1.57079632679489661923;

glm::dquat EulerYXZ(double yaw, double pitch, double roll) {
    return glm::quat_cast(glm::eulerAngleYXZ(yaw, pitch, roll));
}

}  // namespace

SequenceStabilizer::SequenceStabilizer(std::shared_ptr<GyroRawData> gyro, std::shared_ptr<ExposureRawData> exposure,
                                       std::shared_ptr<TimelapseRawData> timelapse, int32_t mode, int32_t type)
    : gyro_(std::move(gyro)),
      exposure_(std::move(exposure)),
      timelapse_(std::move(timelapse)),
      mode_(mode),
      type_(type) {
    gyroKind_ = gyro_ ? gyro_->GetType() : 0;
    timeOffset_ = gyro_ ? gyro_->GetTimeOffset() : 0;
    gyroStabilizer_ = std::make_unique<vel::Stabilizer::GyroStabilizer>(gyroKind_, type_, 1);
    smoother_ = std::make_unique<FootageSmoother>(gyroKind_, static_cast<uint32_t>(mode_), SmoothingStep());
}

SequenceStabilizer::~SequenceStabilizer() = default;

double SequenceStabilizer::SmoothingStep() const {
    double step = FootageSmoother::DefaultStep(static_cast<uint32_t>(mode_));
    if (timelapse_) step *= timelapse_->GetSecondValue() * timelapse_->GetFirstValue();
    return step;
}

void SequenceStabilizer::SetWindowSize(int n) {
    windowOverride_ = n;
    if (n > 0) gyroStabilizer_->SetWindowSize(n);
}

void SequenceStabilizer::LoadData() {
    const uint64_t n = gyro_ ? gyro_->Size() : 0;
    if (n == 0) return;
    if (windowOverride_ < 1) gyroStabilizer_->SetWindowSize(static_cast<int>(n));
    LLOG(INFO) << "gyro data count:" << n;
    vel::PerformanceTrackingObj timer("Load Gyro Data Time");
    gyro_->ReadAll(
        static_cast<uint64_t>(std::max<int64_t>(batchSize_, 0)),
        [this](RawGyroItem* records, size_t count, int chunkIndex, bool&) { FeedChunk(records, count, chunkIndex); });
}

void SequenceStabilizer::FeedChunk(const RawGyroItem* records, size_t count, int chunkIndex) {
    if (count == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const double a = chunkIndex != 0 ? loadedEnd_ : static_cast<double>(records[0].time) / 1000.0;
    const double b = static_cast<double>(records[count - 1].time) / 1000.0;
    loadedEnd_ = b;
    if (!fed_) loadedStart_ = a;
    fed_ = true;

    std::vector<GyroSample> samples(count);
    for (size_t i = 0; i < count; ++i) {
        GyroSample& s = samples[i];
        const RawGyroItem& r = records[i];
        s.values[0] = r.accel[0];
        s.values[1] = r.accel[1];
        s.values[2] = r.accel[2];
        s.values[3] = r.gyro[0];
        s.values[4] = r.gyro[1];
        s.values[5] = r.gyro[2];
        s.values[9] = static_cast<double>(r.time) / 1000.0;
    }
    lastFeedCount_ = static_cast<int64_t>(count);
    if (type_ == 8) {
        if (batchSize_ != 0) {
            for (const GyroSample& s : samples) gyroStabilizer_->PushCentredSample(s, false);
            gyroStabilizer_->FlushCentredSamples();
        } else {
            // The reverse pass refuses a record it cannot pair with a forward one; whatever it
            // blended by then stays.
            try {
                gyroStabilizer_->FeedSamples(samples, backwardPass_, false);
            } catch (const std::exception& e) {
                LLOG(ERROR) << "gyro reverse pass stopped: " << e.what();
            }
        }
    } else {
        for (const GyroSample& s : samples) gyroStabilizer_->InputGyroData(s);
        if (backwardPass_) {
            // A window smaller than the chunk cannot take the reverse pass past its oldest
            // orientation: the forward record stands for the rest.
            try {
                for (auto it = samples.rbegin(); it != samples.rend(); ++it)
                    gyroStabilizer_->InputGyroDataBackWard(*it);
            } catch (const std::exception& e) {
                LLOG(ERROR) << "gyro reverse pass stopped: " << e.what();
            }
        }
    }
    smoother_->Run(*gyroStabilizer_, a, b);
}

glm::quat SequenceStabilizer::GetRotation(double timeMs) {
    LoadData();
    const double t = timeMs / 1000.0;
    Eigen::Quaterniond e;
    gyroStabilizer_->GetOrientation(e, t);
    glm::dquat smooth;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        smooth = smoother_->Get(t);
    }
    const glm::dquat q = glm::dquat(e.w(), e.x(), e.y(), e.z()) * smooth;
    static const glm::dquat qa = EulerYXZ(kHalfPi, -kHalfPi, 0.0);
    static const glm::dquat qb = EulerYXZ(-kHalfPi, 0.0, -kHalfPi);
    return glm::quat(glm::conjugate(qa * q * qb));
}

glm::mat4 SequenceStabilizer::GetRotationMatrix(double timeMs) { return glm::mat4_cast(GetRotation(timeMs)); }

double SequenceStabilizer::MapTime(double frameTimeMs) {
    double c = frameTimeMs;
    if (timelapse_) c = timelapse_->MediaTimeToCameraTime(frameTimeMs) - static_cast<double>(timeOffset_);
    double d = gyroDelay_;
    if (exposure_) d -= exposure_->ValueAt(static_cast<int64_t>(d + frameTimeMs)) * 0.5 * 1000.0;
    return d + c;
}

void SequenceStabilizer::SetMode(int mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    smoother_ = std::make_unique<FootageSmoother>(gyroKind_, static_cast<uint32_t>(mode_), SmoothingStep());
    // Before any sample was fed there is no path to smooth.
    if (fed_) smoother_->Run(*gyroStabilizer_, loadedStart_, loadedEnd_);
}

}  // namespace kelrender
