#pragma once

#include "gyrostab/FootageFilterBase_FIR.h"

namespace vel {

// Smooths the direction in which a reference axis of the camera points and answers a yaw (and
// pitch) orientation looking along it.
class FootageMotionFilter_FIR : public FootageFilterBase_FIR {
public:
    FootageMotionFilter_FIR();

    void SetMode(unsigned int newMode) override;
    double SetInterval(double seconds) override;
    // Mode 4 is not a direction mode: the answer is the identity.
    void GetOrientationMatrix(Eigen::Matrix3d& out, double time) override;
    void GetOrientation(Eigen::Quaterniond& out, double time) override;
    void SetReference(const Eigen::Vector3d& direction) override;
    void AddSample(const Eigen::Quaterniond& orientation, double time) override;
    void Smooth() override;

    void SetBaseOrientation(const Eigen::Quaterniond& base);
    // The conjugate of first * second.
    void SetBaseOrientation(const Eigen::Quaterniond& first, const Eigen::Quaterniond& second);

    Eigen::Vector3d reference{1, 0, 0};
    Eigen::Quaterniond baseOrientation = Eigen::Quaterniond::Identity();
    double interval = 0.033;
    unsigned int mode = 2;
    double rate = 1.0 / 0.033;
    std::vector<Eigen::Vector3d> directions;
    std::vector<double> times;
};

}  // namespace vel
