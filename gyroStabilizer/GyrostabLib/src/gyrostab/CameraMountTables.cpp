/*
 * Computes the mounting rotation of a lens from two tables keyed by camera type code: one holds
 * the mount of the first lens, the other the turn from one lens to the next. LensStepRotation
 * raises that turn to a power, MountRotation multiplies the result onto the mount, and
 * RelativeMountRotation relates two camera types at the same lens. Both tables hold the same codes
 * and are read through Lookup, so a new camera type needs an entry in each.
 */
#include "gyrostab/CameraMountTables.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace vel {
namespace Stabilizer {

namespace {

// Written-out constants, not the rounded square roots.
constexpr double s = 0.707106781186548;
constexpr double c = 0.866025403784438;

// Eigen's constructor takes w first, while the tables below list w last.
Eigen::Quaterniond Xyzw(double x, double y, double z, double w) { return Eigen::Quaterniond(w, x, y, z); }

const std::map<int, Eigen::Quaterniond> kMounts = {
    {-1, Xyzw(0, -s, 0, s)},         {0, Xyzw(0.5, -0.5, 0.5, -0.5)}, {2, Xyzw(0, -s, 0, s)},
    {3, Xyzw(0, -s, 0, s)},          {6, Xyzw(0, -s, 0, s)},          {7, Xyzw(-0.5, -0.5, 0.5, 0.5)},
    {8, Xyzw(-0.5, -0.5, 0.5, 0.5)}, {9, Xyzw(0.5, 0.5, 0.5, 0.5)},   {10, Xyzw(-0.5, 0.5, -0.5, 0.5)},
    {16, Xyzw(s, 0, s, 0)},          {24, Xyzw(1, -0.0, 0, 0)},       {130, Xyzw(0, -s, 0, s)},
};

const std::map<int, Eigen::Quaterniond> kLensSteps = {
    {-1, Xyzw(0, 0, 0, 1)}, {0, Xyzw(1, 0, 0, 0)},  {2, Xyzw(1, 0, 0, 0)},    {3, Xyzw(c, 0, 0, 0.5)},
    {6, Xyzw(0, 0, 0, 1)},  {7, Xyzw(0, 0, 0, 1)},  {8, Xyzw(1, 0, 0, 0)},    {9, Xyzw(1, 0, 0, 0)},
    {10, Xyzw(1, 0, 0, 0)}, {16, Xyzw(1, 0, 0, 0)}, {24, Xyzw(c, 0, 0, 0.5)}, {130, Xyzw(1, 0, 0, 0)},
};

const Eigen::Quaterniond& Lookup(const std::map<int, Eigen::Quaterniond>& table, int code) {
    const auto it = table.find(code);
    if (it == table.end()) throw std::runtime_error("not supported camera type.");
    return it->second;
}

}  // namespace

Eigen::Quaterniond LensStepRotation(int from, int to, int cameraType) {
    const Eigen::AngleAxisd step(Lookup(kLensSteps, cameraType));
    // Type 3 has w = 0.5, a 120 degree step. From 0 to 2 the half angle is 120 degrees, giving w =
    // -0.5 and a 240 degree turn; swapping from and to gives the inverse.
    const double half = step.angle() * (to - from) / 2;
    const Eigen::Vector3d v = step.axis() * std::sin(half);
    return Xyzw(v.x(), v.y(), v.z(), std::cos(half));
}

Eigen::Quaterniond MountRotation(int lens, int cameraType) {
    const Eigen::Quaterniond& mount = Lookup(kMounts, cameraType);
    // Quaternion products do not commute: the lens step sits on the right, so it acts before the
    // mount does.
    return mount * LensStepRotation(0, lens, cameraType);
}

Eigen::Quaterniond RelativeMountRotation(int lens, int cameraTypeA, int cameraTypeB) {
    return MountRotation(lens, cameraTypeA) * MountRotation(lens, cameraTypeB).conjugate();
}

}  // namespace Stabilizer
}  // namespace vel
