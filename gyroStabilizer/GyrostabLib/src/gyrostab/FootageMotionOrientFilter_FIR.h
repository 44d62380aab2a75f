#pragma once

#include "gyrostab/FootageFilterBase_FIR.h"

namespace vel {

// Smooths the inverse orientations themselves; the viewing direction is derived afterwards
// (mode 4 answers the smoothed orientation).
class FootageMotionOrientFilter_FIR : public FootageFilterBase_FIR {
public:
    FootageMotionOrientFilter_FIR();

    void SetMode(unsigned int newMode) override;
    double SetInterval(double seconds) override;
    void GetOrientationMatrix(Eigen::Matrix3d& out, double time) override;
    void GetOrientation(Eigen::Quaterniond& out, double time) override;
    void SetReference(const Eigen::Vector3d& direction) override;
    void AddSample(const Eigen::Quaterniond& orientation, double time) override;
    void Smooth() override;

    Eigen::Vector3d reference{1, 0, 0};
    double interval = 0.033;
    double rate = 1.0 / 0.033;
    std::vector<Eigen::Quaterniond> orientations;
    std::vector<double> times;
    unsigned int mode = 4;
};

}  // namespace vel
