#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "gyrostab/GyroFilterFIR.h"
#include "gyrostab/GyroSample.h"
#include "gyrostab/IGyroFilterBase.h"
#include "gyrostab/SequenceSmoothing.h"

namespace vel {
namespace Stabilizer {

// An orientation computed elsewhere: a sample (time in its tenth value) and a unit quaternion.
struct GyroOrientationSample {
    GyroSample sample;
    Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();
};

// Feeds inertial samples to an orientation filter, records the filter's orientation per sample
// (optionally blended with a time-reversed pass) and interpolates the record for any time.
// Not thread-safe: even lookups move the search position.
class GyroStabilizerImpl {
public:
    GyroStabilizerImpl(int axisMode, int filterType, int filterMode);
    virtual ~GyroStabilizerImpl();

    // Forward pass over the batch, then optionally the reverse pass. Returns 0.
    virtual int FeedSamples(const std::vector<GyroSample>& samples, bool backward, bool aligned);

    int inputGyroData(const GyroSample& sample, bool aligned);
    int inputGyroDataBackWard(const GyroSample& sample, bool aligned);
    int PushCentredSample(const GyroSample& sample, bool aligned);
    int FlushCentredSamples();
    int PushOrientationSample(const GyroOrientationSample& record);

    int GetOrientationAt(double time, Eigen::Quaterniond& out);
    int GetOrientationMatrix(Eigen::Matrix3d& out, double time);
    int PredictOrientationMatrix(Eigen::Matrix3d& out, double dt);

    int Reset();
    void ClearOrientations();
    void PreprocessSamples(std::vector<GyroSample>& samples);
    // Switches the prefilter on with a new low-pass design; -1 when the design cannot be made.
    int EnableFIR(double sampleRateHz, double cutoffHz, int taps);
    static const char* GetVersion();

    int FindSegment(double time, int lo, int hi) const;
    int ScanSegment(double time, int i, int n) const;
    int EstimateSegment(double time, int a) const;
    void PushOrientation(const Eigen::Quaterniond& q, double time);

    int32_t lookupMode = 1;
    std::shared_ptr<IGyroFilterBase> filter;
    std::shared_ptr<GyroFilterFIR> fir;
    uint32_t stepCount = 0;
    bool useFIR = false;
    int32_t axisMode = 0;
    int32_t filterMode = 0;
    int32_t filterType = 0;
    double lastSampleTime = 0;
    double sampleRate = 500.0;  // nominal, only to estimate queue indexes from time differences
    std::deque<Eigen::Quaterniond> orientations;
    std::deque<double> timestamps;
    // Where the last look-up ended: only a search hint, read and moved by every render thread
    // that shares this stabiliser.
    std::atomic<int32_t> visitIndex{0};
    int32_t windowSize = 50;
    std::deque<GyroSample> centredSamples;
    std::deque<Eigen::Quaterniond> increments;
    // One per centred sample: its readings summed in a common frame, so each window mean costs the
    // same whatever the window.
    std::deque<GravityFrame> centredFrames;
    // The running sum of the frames dropped from the front of the window.
    GravityFrame::Sum centredBefore{{0, 0, 0}};
    int32_t centredWindow = 451;
    int32_t decimation = 1;
    int32_t pushCount = 0;

private:
    Eigen::Quaterniond FilterQuaternion() const;
    void StepMiddleOfWindow();
    void DropFirstCentredFrame();
    int LookupSegment(double time, int i, double ti, int n) const;
};

}  // namespace Stabilizer
}  // namespace vel
