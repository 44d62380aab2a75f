#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace vel {
namespace Stabilizer {

// Rewrites the lens rotation angles of a lens-offset text ("N_v_v_..."; a block of values per lens
// whose values 3 to 5 are the rotation angles in degrees) so that they describe the same lenses
// after the camera has been turned by q. Two lenses: option 0 makes lens 1 the reference, any other
// option lens 0; six lenses: the option is the reference lens, 0 to 5. Throws std::runtime_error
// with "inproper offset format input, please check offset." for a count that cannot be read or is
// not 1, 2 or 6, an option outside 0 to 5 for six lenses, or fewer values than the blocks need.
std::string RotateOffsetText(const std::string& text, int option, const Eigen::Quaterniond& q);

// Ry(y + 90 deg) * Rz(x) * Rx(z) * p for the angles h = (x, y, z) in degrees.
Eigen::Quaterniond OffsetAnglesToQuaternion(const Eigen::Vector3d& anglesDeg, const Eigen::Quaterniond& p);
// The offset angles (degrees) of a * conj(b).
Eigen::Vector3d OffsetAnglesOf(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b);
// The count, then per lens its first three values with 6 significant digits and the next three with
// 12, then the values after the last block with 12; every value preceded by "_".
std::string FormatOffsetText(int lensCount, const std::vector<double>& values, int blockLength);

}  // namespace Stabilizer
}  // namespace vel
