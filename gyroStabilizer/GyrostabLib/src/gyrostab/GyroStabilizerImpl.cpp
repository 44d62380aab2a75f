#include "gyrostab/GyroStabilizerImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "gyrostab/RotationUtils.h"
#include "gyrostab/SampleAlignment.h"
#include "gyrostab/SequenceSmoothing.h"

namespace vel {
namespace Stabilizer {

namespace {
constexpr double kSmallestNormal = 2.2250738585072014e-308;

// An index estimate within [lo, hi]: times far apart (or not numbers) must not leave the queue.
int ClampedIndex(double estimate, int lo, int hi) {
    if (!(estimate > lo)) return lo;
    if (estimate >= hi) return hi;
    return static_cast<int>(estimate);
}
}

GyroStabilizerImpl::GyroStabilizerImpl(int axis, int type, int mode)
    : axisMode(axis), filterMode(mode), filterType(type) {
    filter = CreateGyroFilter(filterType, filterMode);
    fir = std::make_shared<GyroFilterFIR>();
    if (filter) filter->Reset();
    lookupMode = 1;
}

GyroStabilizerImpl::~GyroStabilizerImpl() = default;

const char* GyroStabilizerImpl::GetVersion() { return "V4.0.1"; }

int GyroStabilizerImpl::FeedSamples(const std::vector<GyroSample>& samples, bool backward, bool aligned) {
    windowSize = static_cast<int32_t>(samples.size());
    for (const GyroSample& s : samples) inputGyroData(s, aligned);
    if (backward) {
        for (auto it = samples.rbegin(); it != samples.rend(); ++it) inputGyroDataBackWard(*it, aligned);
    }
    return 0;
}

Eigen::Quaterniond GyroStabilizerImpl::FilterQuaternion() const { return Eigen::Quaterniond(filter->orientation); }

int GyroStabilizerImpl::inputGyroData(const GyroSample& sample, bool aligned) {
    if (!filter) return -1;
    ++stepCount;
    GyroSample work = sample;
    if (useFIR) {
        work = fir->Process(sample);
        // The prefilter's first outputs weigh too few samples.
        if (stepCount < fir->coefficients.size()) return -1;
    }
    if (!aligned) AlignSample(work, axisMode);
    const int result = filter->Update(work);
    // Recorded at the input's time, not the prefilter's weighted time.
    PushOrientation(FilterQuaternion(), sample.Time());
    lastSampleTime = sample.Time();
    return result;
}

void GyroStabilizerImpl::PushOrientation(const Eigen::Quaterniond& q, double time) {
    const int32_t keepEvery = std::max<int32_t>(decimation, 1);
    if (pushCount % keepEvery == 0) {
        orientations.push_back(q);
        timestamps.push_back(time);
        if (static_cast<int64_t>(orientations.size()) > windowSize) {
            orientations.pop_front();
            timestamps.pop_front();
        }
    }
    ++pushCount;
}

int GyroStabilizerImpl::inputGyroDataBackWard(const GyroSample& sample, bool aligned) {
    if (!filter) return -1;
    // The reverse pass blends into a forward record; without one there is nothing to blend.
    if (timestamps.empty()) return -1;
    const int n = static_cast<int>(timestamps.size());
    const double tLast = timestamps.back();
    const double tFirst = timestamps.front();
    const double t = sample.Time();
    const double ratio = (tLast - t) / (tLast - tFirst);
    if (!(t < tLast)) {
        visitIndex = n - 1;
    } else {
        GyroSample work = sample;
        if (!aligned) AlignSample(work, axisMode);
        filter->Update(work);
        const Eigen::Quaterniond backwardEstimate = FilterQuaternion();
        --visitIndex;
        if (visitIndex < 0 || visitIndex >= n - 1) {
            char text[256];
            std::snprintf(text, sizeof(text),
                          "access to timestamp queue is invalid, queue size if %d, visit index is %d, please check",
                          static_cast<int>(orientations.size()), visitIndex.load());
            throw std::runtime_error(text);
        }
        // Weight of the reverse estimate: 0 at the last sample, 1 at the first.
        if (ratio <= 1.0) {
            if (std::abs(timestamps[visitIndex] - t) > 1e-16) visitIndex = FindSegment(t, 0, n);
            orientations[visitIndex] = orientations[visitIndex].slerp(ratio, backwardEstimate);
        }
    }
    lastSampleTime = t;
    return 0;
}

int GyroStabilizerImpl::PushCentredSample(const GyroSample& sample, bool aligned) {
    GyroSample work = sample;
    if (!aligned) AlignSample(work, axisMode);
    if (!centredSamples.empty()) {
        const GyroSample& previous = centredSamples.back();
        const double dt = sample.Time() - previous.Time();
        const Eigen::Vector3d r = -(previous.Gyro() + work.Gyro()) * 0.5 * dt;
        increments.push_back(r.norm() <= 1e-10 ? Eigen::Quaterniond::Identity() : RotationVectorToQuaternion(r));
    }
    if (centredFrames.empty() || centredSamples.empty()) {
        centredFrames.clear();
        centredBefore = GravityFrame::Sum{{0, 0, 0}};
        centredFrames.push_back(GravityFrame::First(work.Accel()));
    } else {
        centredFrames.push_back(GravityFrame::Next(centredFrames.back(), &increments.back(), work.Accel()));
    }
    centredSamples.push_back(work);
    if (static_cast<int64_t>(centredSamples.size()) > centredWindow) {
        centredSamples.pop_front();
        DropFirstCentredFrame();
        if (!increments.empty()) increments.pop_front();
    }
    if (centredSamples.size() % 2 == 1) StepMiddleOfWindow();
    return 0;
}

void GyroStabilizerImpl::StepMiddleOfWindow() {
    const size_t n = centredSamples.size();
    const size_t c = (n - 1) / 2;
    GyroSample middle = centredSamples[c];
    const int terms = static_cast<int>((n - 1) | 1);
    // A window of one is the reading itself.
    if (terms > 1)
        middle.SetAccel(GravityFrame::Mean(centredBefore, centredFrames[terms - 1], centredFrames[c], terms));
    inputGyroData(middle, true);
}

void GyroStabilizerImpl::DropFirstCentredFrame() {
    centredBefore = centredFrames.front().through;
    centredFrames.pop_front();
}

int GyroStabilizerImpl::FlushCentredSamples() {
    // The last samples are stepped with shrinking symmetric windows.
    while (increments.size() > 1 && centredSamples.size() > 2) {
        centredSamples.pop_front();
        centredSamples.pop_front();
        DropFirstCentredFrame();
        DropFirstCentredFrame();
        increments.pop_front();
        increments.pop_front();
        StepMiddleOfWindow();
    }
    return 0;
}

int GyroStabilizerImpl::PushOrientationSample(const GyroOrientationSample& record) {
    if (!filter) return -1;
    Eigen::Matrix3d a;
    a << 0, -1, 0, 0, 0, -1, -1, 0, 0;
    Eigen::Matrix3d b;
    b << 1, 0, 0, 0, 1, 0, 0, 0, -1;
    const Eigen::Matrix3d m = a * record.orientation.toRotationMatrix().transpose() * b;
    PushOrientation(Eigen::Quaterniond(m), record.sample.Time());
    return 0;
}

int GyroStabilizerImpl::FindSegment(double time, int lo, int hi) const {
    if (lo < 0 || lo >= hi) return -1;
    int top = hi - 1;
    int mid = static_cast<int>((top + lo) * 0.5);
    while (lo + 1 < top) {
        if (timestamps[mid] > time) {
            top = mid;
        } else {
            lo = mid;
        }
        mid = static_cast<int>((top + lo) * 0.5);
    }
    return lo;
}

int GyroStabilizerImpl::ScanSegment(double time, int i, int n) const {
    if (i >= n) return i - 1;
    while (time > timestamps[i]) {
        ++i;
        if (i == n) break;
    }
    return i - 1;
}

int GyroStabilizerImpl::EstimateSegment(double time, int a) const {
    const int n = static_cast<int>(timestamps.size());
    if (n == 0) return -1;
    if (time < timestamps.front()) return -1;
    if (time > timestamps.back()) return n;
    if (n < 2) return 0;
    // The rate estimate converges in a few steps on regular data; irregular data ends in a bisection.
    for (int attempt = 0; attempt < 16; ++attempt) {
        a = std::max(0, std::min(a, n - 2));
        if (timestamps[a] <= time && time < timestamps[a + 1]) return a;
        a = ClampedIndex(std::floor((time - timestamps[a]) * sampleRate + a), 0, n - 2);
    }
    return std::max(0, FindSegment(time, 0, n));
}

int GyroStabilizerImpl::LookupSegment(double time, int i, double ti, int n) const {
    if (n <= 0) return -1;
    // After the last sample: the last orientation, in both modes (no extrapolation).
    if (time > timestamps[n - 1]) return n - 1;
    if (time < ti) {
        int lo = ClampedIndex(std::floor(i - (ti - time) * sampleRate) - 1, 0, i);
        const int hi = std::min(i + 1, n);  // the timestamp at i is later than time
        // The nominal rate underestimates the step back for data logged faster: widen until the
        // start of the range is not after the time.
        int span = std::max(1, hi - lo);
        while (lo > 0 && timestamps[lo] > time) {
            lo = std::max(0, lo - span);
            span = std::min(span, n) * 2;
        }
        return FindSegment(time, lo, hi);
    }
    if (lookupMode == 1) {
        int lo = i;
        int hi = ClampedIndex(std::ceil(i + (time - ti) * sampleRate) + 1, i + 1, n);
        int span = std::max(1, hi - lo);
        while (hi < n && timestamps[hi - 1] <= time) {
            lo = hi - 1;
            hi = std::min(n, hi + span);
            span = std::min(span, n) * 2;
        }
        return FindSegment(time, lo, hi);
    }
    return ScanSegment(time, i, n);
}

int GyroStabilizerImpl::GetOrientationAt(double time, Eigen::Quaterniond& out) {
    if (timestamps.empty() || orientations.empty()) {
        out = Eigen::Quaterniond::Identity();
        return -1;
    }
    // The two queues are pushed together; the shorter one bounds every index all the same.
    const int n = static_cast<int>(std::min(timestamps.size(), orientations.size()));
    const int i = std::min(std::max(visitIndex.load(std::memory_order_relaxed), 0), n - 1);
    const int e = LookupSegment(time, i, timestamps[i], n);
    const int m = n;
    if (e >= m - 1) {
        out = orientations.back();
        visitIndex.store(0, std::memory_order_relaxed);
        return 0;
    }
    if (e < 0) {
        out = orientations.front();
        visitIndex.store(0, std::memory_order_relaxed);
        return 0;
    }
    const double t0 = timestamps[e];
    double d = timestamps[e + 1] - t0;
    if (d <= 0) d += kSmallestNormal;
    const double r = std::max(0.0, (time - t0) / d);
    out = orientations[e].slerp(r, orientations[e + 1]).normalized();
    visitIndex.store(e, std::memory_order_relaxed);
    return 0;
}

int GyroStabilizerImpl::GetOrientationMatrix(Eigen::Matrix3d& out, double time) {
    Eigen::Quaterniond q;
    GetOrientationAt(time, q);
    out = q.toRotationMatrix();
    if (axisMode == 3) RotateMatrixAboutZ(-30.0, out);
    return 0;
}

int GyroStabilizerImpl::PredictOrientationMatrix(Eigen::Matrix3d& out, double dt) {
    if (!filter) return -1;
    const int result = filter->PredictOrientation(dt, out);
    if (axisMode == 3) RotateMatrixAboutZ(-30.0, out);
    return result;
}

int GyroStabilizerImpl::Reset() {
    if (filter) filter->Reset();
    orientations.clear();
    timestamps.clear();
    centredSamples.clear();
    centredFrames.clear();
    centredBefore = GravityFrame::Sum{{0, 0, 0}};
    // The increments belong to the centred samples; stale ones would pair with the wrong samples.
    increments.clear();
    lookupMode = 1;
    pushCount = 0;
    visitIndex = 0;
    useFIR = false;
    stepCount = 0;
    return 0;
}

void GyroStabilizerImpl::ClearOrientations() {
    orientations.clear();
    timestamps.clear();
    visitIndex = 0;
}

void GyroStabilizerImpl::PreprocessSamples(std::vector<GyroSample>& samples) {
    for (GyroSample& s : samples) AlignSample(s, axisMode);
    SmoothGravityWindow(samples, (centredWindow - 1) / 2);
}

int GyroStabilizerImpl::EnableFIR(double sampleRateHz, double cutoffHz, int taps) {
    if (!fir->DesignLowPass(cutoffHz, sampleRateHz, taps)) return -1;
    fir->tapCount = taps;
    fir->Clear();
    useFIR = true;
    return 0;
}

}  // namespace Stabilizer
}  // namespace vel
