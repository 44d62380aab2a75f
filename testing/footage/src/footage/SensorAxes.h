#pragma once

#include <Eigen/Core>

#include "footage/CameraTable.h"

namespace vel_testing {

// The motion generator works in the gyro stabiliser's aligned axes (Z up). The camera frame of
// the lens model has Y up; the stabiliser result reaches the stitch as P * q * P^T with
// P (x, y, z) = (-y, z, -x), so a camera whose aligned world-to-sensor turn is W films the scene
// with the camera rotation P * W * P^T.
Eigen::Matrix3d AlignedToCamera();
Eigen::Matrix3d CameraRotationFromAligned(const Eigen::Matrix3d& worldToSensor);

// Video samples: the raw sensor triples that the stabiliser's alignment for `gyroCode` turns
// back into the given aligned triples. Throws std::invalid_argument for a code of no camera.
Eigen::Vector3d RawAccelFromAligned(int gyroCode, const Eigen::Vector3d& aligned);
Eigen::Vector3d RawGyroFromAligned(int gyroCode, const Eigen::Vector3d& aligned);

// Photos: the raw reading that the camera's gyro matrix turns into the given camera-axis vector.
Eigen::Vector3d PhotoRawFromCamera(const CameraSpec& camera, const Eigen::Vector3d& cameraAxes);

}  // namespace vel_testing
