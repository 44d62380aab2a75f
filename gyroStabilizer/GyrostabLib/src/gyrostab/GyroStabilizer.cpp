/*
 * Forwards a public stabiliser interface to an implementation object chosen once, at construction.
 * Sample input, orientation queries and resets pass straight through to impl_, while the small
 * setters and getters work on its fields directly. Some settings are converted on the way, so the
 * values callers see differ from those the implementation stores.
 */
#include "gyrostab/GyroStabilizer.h"

#include "gyrostab/GyroStabilizerPlusImpl.h"

namespace vel {
namespace Stabilizer {

GyroStabilizer::GyroStabilizer(int axisMode, int type, int filterMode) {
    // Type 8 selects the Plus implementation, whose constructor is not given the type; any other
    // value is handed on unchecked.
    if (type == 8) {
        impl_ = std::make_shared<GyroStabilizerPlusImpl>(axisMode, filterMode);
    } else {
        impl_ = std::make_shared<GyroStabilizerImpl>(axisMode, type, filterMode);
    }
}

GyroStabilizer::~GyroStabilizer() = default;

std::shared_ptr<GyroStabilizer> CreateGyroStabilizer(int axisMode, int type, int filterMode) {
    return std::make_shared<GyroStabilizer>(axisMode, type, filterMode);
}

int GyroStabilizer::FeedSamples(const std::vector<GyroSample>& samples, bool backward, bool aligned) {
    return impl_->FeedSamples(samples, backward, aligned);
}
// The second argument is fixed to false here and in the backward variant, so callers of this
// interface cannot choose it.
int GyroStabilizer::InputGyroData(const GyroSample& sample) { return impl_->inputGyroData(sample, false); }
int GyroStabilizer::InputGyroDataBackWard(const GyroSample& sample) {
    return impl_->inputGyroDataBackWard(sample, false);
}
int GyroStabilizer::PushCentredSample(const GyroSample& sample, bool aligned) {
    return impl_->PushCentredSample(sample, aligned);
}
int GyroStabilizer::FlushCentredSamples() { return impl_->FlushCentredSamples(); }
void GyroStabilizer::PreprocessSamples(std::vector<GyroSample>& samples) { impl_->PreprocessSamples(samples); }
int GyroStabilizer::PushOrientationSample(const GyroOrientationSample& record) {
    return impl_->PushOrientationSample(record);
}
// The implementation takes the time first and the output second, the reverse of this interface.
int GyroStabilizer::GetOrientation(Eigen::Quaterniond& out, double time) { return impl_->GetOrientationAt(time, out); }
int GyroStabilizer::GetOrientationMatrix(Eigen::Matrix3d& out, double time) {
    return impl_->GetOrientationMatrix(out, time);
}
int GyroStabilizer::PredictOrientationMatrix(Eigen::Matrix3d& out, double dt) {
    return impl_->PredictOrientationMatrix(out, dt);
}
int GyroStabilizer::Reset() { return impl_->Reset(); }
void GyroStabilizer::ClearOrientations() { impl_->ClearOrientations(); }
void GyroStabilizer::SetWindowSize(int n) { impl_->windowSize = n; }
int GyroStabilizer::GetWindowSize() const { return impl_->windowSize; }
// Counts h samples on each side plus the middle one, so the stored window is odd for any h: 3
// gives 7, and 0 gives 1.
void GyroStabilizer::SetCentredHalfWindow(int h) { impl_->centredWindow = 2 * h + 1; }
// Stored one higher than the caller's number: 0 becomes 1 and 2 becomes 3. GetDecimation subtracts
// it again, so the two must change together.
void GyroStabilizer::SetDecimation(int n) { impl_->decimation = n + 1; }
int GyroStabilizer::GetDecimation() const { return impl_->decimation - 1; }
int GyroStabilizer::GetPushCount() const { return impl_->pushCount; }
int GyroStabilizer::GetOrientationCount() const { return static_cast<int>(impl_->orientations.size()); }
double GyroStabilizer::GetLastSampleTime() const { return impl_->lastSampleTime; }
// The flag is stored as 1 or 0, and the result is 0 in both cases.
int GyroStabilizer::SetLookupMode(bool rateGuided) {
    impl_->lookupMode = rateGuided ? 1 : 0;
    return 0;
}
void GyroStabilizer::ResetVisitIndex() { impl_->visitIndex = 0; }
void GyroStabilizer::SetGyroFIREnabled(bool enabled) {
    // Only switches the flag; no coefficients are designed here.
    if (impl_) impl_->useFIR = enabled;
}
int GyroStabilizer::EnableGyroFIR(double sampleRateHz, double cutoffHz, int taps) {
    if (!impl_) return -1;
    // The sample rate comes before the cutoff, the opposite of GyroFilterFIR::DesignLowPass. Both
    // are doubles, so a swapped pair would still compile.
    return impl_->EnableFIR(sampleRateHz, cutoffHz, taps);
}

}  // namespace Stabilizer
}  // namespace vel
