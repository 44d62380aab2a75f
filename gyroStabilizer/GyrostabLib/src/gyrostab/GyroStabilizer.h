#pragma once

#include <memory>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "gyrostab/GyroSample.h"
#include "gyrostab/GyroStabilizerImpl.h"

namespace vel {
namespace Stabilizer {

// The gyro stabiliser as the rest of the system uses it: feed a file's inertial samples (times in
// seconds), then ask for the camera orientation at each frame time. Type 8 picks the stabiliser
// with gravity-window preprocessing. Not thread-safe; the owner serialises all calls.
class GyroStabilizer {
public:
    GyroStabilizer(int axisMode, int type, int filterMode);
    ~GyroStabilizer();
    GyroStabilizer(const GyroStabilizer&) = delete;
    GyroStabilizer& operator=(const GyroStabilizer&) = delete;

    int FeedSamples(const std::vector<GyroSample>& samples, bool backward, bool aligned);
    int InputGyroData(const GyroSample& sample);
    int InputGyroDataBackWard(const GyroSample& sample);
    int PushCentredSample(const GyroSample& sample, bool aligned);
    int FlushCentredSamples();
    void PreprocessSamples(std::vector<GyroSample>& samples);
    int PushOrientationSample(const GyroOrientationSample& record);

    // Orientation (world to sensor) at a time in seconds; -1 with the identity when nothing is recorded.
    int GetOrientation(Eigen::Quaterniond& out, double time);
    int GetOrientationMatrix(Eigen::Matrix3d& out, double time);
    int PredictOrientationMatrix(Eigen::Matrix3d& out, double dt);

    int Reset();
    void ClearOrientations();
    void SetWindowSize(int n);
    int GetWindowSize() const;
    void SetCentredHalfWindow(int h);
    // Keeps one orientation in n + 1.
    void SetDecimation(int n);
    int GetDecimation() const;
    int GetPushCount() const;
    int GetOrientationCount() const;
    double GetLastSampleTime() const;
    int SetLookupMode(bool rateGuided);
    void ResetVisitIndex();
    void SetGyroFIREnabled(bool enabled);
    int EnableGyroFIR(double sampleRateHz, double cutoffHz, int taps);

    const std::shared_ptr<GyroStabilizerImpl>& Impl() const { return impl_; }

private:
    std::shared_ptr<GyroStabilizerImpl> impl_;
};

// Makes a stabiliser facade; the implementation is chosen as the constructor does.
std::shared_ptr<GyroStabilizer> CreateGyroStabilizer(int axisMode, int type, int filterMode);

}  // namespace Stabilizer
}  // namespace vel
