#pragma once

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
void SmoothGravityWindow(std::vector<GyroSample>& samples, int h);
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
