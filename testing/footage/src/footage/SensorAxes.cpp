/*
 * Turns motion given in aligned axes into the raw triples a camera's sensors would report, and
 * into the rotation of the camera frame. The raw video functions look up a code's row with Find
 * and run it backwards through Invert; the photo function does the same with the camera's own
 * matrix.
 */
#include "footage/SensorAxes.h"

#include <stdexcept>

namespace vel_testing {
namespace {

// aligned[i] = sign[i] * raw[index[i]]
struct Remap {
    int index[3];
    int sign[3];
};

struct AxisCode {
    int code;
    Remap accel;
    Remap gyro;
};

// The alignment rows of the gyro codes the camera table uses.
const AxisCode kCodes[] = {
    {0, {{1, 2, 0}, {-1, -1, -1}}, {{1, 2, 0}, {1, 1, 1}}},  {1, {{2, 0, 1}, {-1, 1, -1}}, {{2, 0, 1}, {-1, 1, -1}}},
    {2, {{2, 0, 1}, {-1, 1, 1}}, {{2, 0, 1}, {1, -1, -1}}},  {9, {{2, 0, 1}, {1, 1, -1}}, {{2, 0, 1}, {-1, -1, 1}}},
    {16, {{1, 2, 0}, {-1, 1, 1}}, {{1, 2, 0}, {1, -1, -1}}}, {129, {{2, 0, 1}, {1, -1, -1}}, {{2, 0, 1}, {1, -1, -1}}},
};

const AxisCode& Find(int code) {
    for (const AxisCode& c : kCodes) {
        if (c.code == code) return c;
    }
    throw std::invalid_argument("no axis alignment for gyro code " + std::to_string(code));
}

// A sign of 1 or -1 is its own inverse, so it can simply be applied again. index must hold 0, 1
// and 2 once each, or part of raw stays unset. The accel row of code 0 takes (0.1, -0.2, -0.97) to
// raw (0.97, -0.1, 0.2).
Eigen::Vector3d Invert(const Remap& r, const Eigen::Vector3d& aligned) {
    Eigen::Vector3d raw;
    for (int i = 0; i < 3; ++i) raw[r.index[i]] = r.sign[i] * aligned[i];
    return raw;
}

}  // namespace

Eigen::Matrix3d AlignedToCamera() {
    Eigen::Matrix3d p;
    p << 0, -1, 0,  //
        0, 0, 1,    //
        -1, 0, 0;
    return p;
}

Eigen::Matrix3d CameraRotationFromAligned(const Eigen::Matrix3d& worldToSensor) {
    const Eigen::Matrix3d p = AlignedToCamera();
    // P is orthogonal, so its transpose leads from camera axes back to aligned ones.
    return p * worldToSensor * p.transpose();
}

Eigen::Vector3d RawAccelFromAligned(int gyroCode, const Eigen::Vector3d& aligned) {
    return Invert(Find(gyroCode).accel, aligned);
}

Eigen::Vector3d RawGyroFromAligned(int gyroCode, const Eigen::Vector3d& aligned) {
    return Invert(Find(gyroCode).gyro, aligned);
}

Eigen::Vector3d PhotoRawFromCamera(const CameraSpec& camera, const Eigen::Vector3d& v) {
    Eigen::Matrix3d g;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) g(r, c) = camera.gyroMatrix[r][c];
    }
    return g.transpose() * v;  // signed permutation: its inverse is its transpose
}

}  // namespace vel_testing
