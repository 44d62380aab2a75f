#pragma once

#include <Eigen/Geometry>

namespace vel {
namespace Stabilizer {

// Mount orientation of lens i of a camera type: the first lens's mount turned by the lens step i
// times. Throws std::runtime_error("not supported camera type.") for an unknown code.
Eigen::Quaterniond MountRotation(int lens, int cameraType);
// The lens step of a camera type raised to the power (to - from).
Eigen::Quaterniond LensStepRotation(int from, int to, int cameraType);
// MountRotation(lens, a) times the conjugate of MountRotation(lens, b).
Eigen::Quaterniond RelativeMountRotation(int lens, int cameraTypeA, int cameraTypeB);

}  // namespace Stabilizer
}  // namespace vel
