#pragma once

#include <array>
#include <deque>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "gyrostab/GyroSample.h"

namespace vel {
namespace Stabilizer {

// Mean of the accelerometer vectors within h samples on either side of sample i (fewer near the
// ends, symmetric), each turned into the axes of sample i with the gyroscope. False when i is
// outside the array.
bool GravityWindowMean(const std::vector<GyroSample>& samples, int i, int h, Eigen::Vector3d& mean);
// Replaces every accelerometer vector by its window mean, all means taken from the unchanged input.
// Linear in the number of samples whatever the window: see GravityFrame.
void SmoothGravityWindow(std::vector<GyroSample>& samples, int h);

// Window means in linear time. Every reading is turned once into the axes of the first sample (the
// chained turns of all intervals before it) and summed there; a window's mean is then a difference
// of two running sums turned back into the axes of its middle sample, instead of a chain of turns
// per window and neighbour.
struct GravityFrame {
    using Sum = std::array<long double, 3>;

    // From the first sample's axes to this sample's.
    Eigen::Quaterniond toSample = Eigen::Quaterniond::Identity();
    // Sum of the readings in the first sample's axes, of all samples up to this one. Long double:
    // the sums of a long recording are large next to one reading.
    Sum through{{0, 0, 0}};

    // The frame of a sample given the previous sample's frame and the turn between them (none for a
    // zero or NaN turn).
    static GravityFrame Next(const GravityFrame& previous, const Eigen::Quaterniond* turn,
                             const Eigen::Vector3d& accel);
    static GravityFrame First(const Eigen::Vector3d& accel);
    // The mean of the readings after the sum `before` up to `last`, in the axes of `middle`.
    static Eigen::Vector3d Mean(const Sum& before, const GravityFrame& last, const GravityFrame& middle, int terms);
};
// Window mean about the middle sample of a streaming window; increments[k] is the rotation
// between samples k and k+1. Always true.
bool ChainedWindowMean(const std::deque<GyroSample>& samples, const std::deque<Eigen::Quaterniond>& increments,
                       Eigen::Vector3d& mean);
// Relax unit vectors (or rotations) towards the midpoints of their neighbours, pulling back towards
// the input where the midpoint departs from it by more than limitDeg. Ends stay fixed.
void SmoothDirections(std::vector<Eigen::Vector3d>& directions, double limitDeg, int passes);
void SmoothRotations(std::vector<Eigen::Quaterniond>& rotations, double limitDeg, int passes);
// Normalised geodesic midpoint, taking the nearer of b and -b.
Eigen::Quaterniond QuaternionMidpoint(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b);

}  // namespace Stabilizer
}  // namespace vel
