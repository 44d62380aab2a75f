#pragma once

#include <Eigen/Core>

// One inertial sample: accelerometer x, y, z in g; gyroscope x, y, z in rad/s; three values carried
// along unchanged; time in seconds. Plain array so filters can weight all ten values alike.
struct GyroSample {
    static constexpr int kValueCount = 10;
    double values[kValueCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    static GyroSample Make(const Eigen::Vector3d& accel, const Eigen::Vector3d& gyro, double time) {
        GyroSample s;
        s.SetAccel(accel);
        s.SetGyro(gyro);
        s.values[9] = time;
        return s;
    }

    Eigen::Vector3d Accel() const { return {values[0], values[1], values[2]}; }
    Eigen::Vector3d Gyro() const { return {values[3], values[4], values[5]}; }
    Eigen::Vector3d Extra() const { return {values[6], values[7], values[8]}; }
    double Time() const { return values[9]; }

    void SetAccel(const Eigen::Vector3d& a) {
        values[0] = a.x();
        values[1] = a.y();
        values[2] = a.z();
    }
    void SetGyro(const Eigen::Vector3d& g) {
        values[3] = g.x();
        values[4] = g.y();
        values[5] = g.z();
    }
    void SetTime(double t) { values[9] = t; }
};
