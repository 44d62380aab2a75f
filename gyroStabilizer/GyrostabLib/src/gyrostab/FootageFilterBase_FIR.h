#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace vel {

// Turns stabilised camera orientations sampled at a fixed interval into a slowly moving viewing
// direction, so a stabilised view still follows slow panning. Configure, add samples, Smooth, then
// look up any number of times. Not thread-safe.
class FootageFilterBase_FIR {
public:
    virtual ~FootageFilterBase_FIR();
    virtual void SetMode(unsigned int mode) = 0;
    // Stores a positive interval (seconds) and returns the rate; 0 and no change otherwise.
    virtual double SetInterval(double seconds) = 0;
    virtual void GetOrientationMatrix(Eigen::Matrix3d& out, double time) = 0;
    virtual void GetOrientation(Eigen::Quaterniond& out, double time) = 0;
    virtual void SetReference(const Eigen::Vector3d& direction) = 0;
    virtual void AddSample(const Eigen::Quaterniond& orientation, double time) = 0;
    virtual void Smooth() = 0;

    // Kind 0: the motion filter, kind 1: the orientation filter; anything else: empty.
    static std::shared_ptr<FootageFilterBase_FIR> Create(int kind);

protected:
    // Stores a positive interval and its rate into the given fields; 0 and no change otherwise.
    static double StoreInterval(double seconds, double& interval, double& rate) {
        if (!(seconds > 0)) return 0;
        interval = seconds;
        rate = 1.0 / seconds;
        return rate;
    }

    // Index of the stored segment holding time, for times strictly inside the stored range: a
    // rate-based estimate, checked and bisected when the samples are off the interval.
    static int FindStoredSegment(const std::vector<double>& times, double rate, double time);

    // The stored value at a time: the first or last value outside the range, otherwise
    // interpolate(a, b, fraction) on the segment. Empty sequences are the caller's concern.
    template <typename T, typename Interpolate>
    static T LookupStored(const std::vector<T>& values, const std::vector<double>& times, double rate, double time,
                          Interpolate interpolate) {
        if (!(time > times.front())) return values.front();
        if (!(time < times.back())) return values.back();
        const int lo = FindStoredSegment(times, rate, time);
        const double f = times[lo];
        double g = times[lo + 1] - f;
        if (g <= 0) g += 2.2250738585072014e-308;
        return interpolate(values[lo], values[lo + 1], (time - f) / g);
    }
};

}  // namespace vel
