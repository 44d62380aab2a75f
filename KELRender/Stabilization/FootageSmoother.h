// Smooths a stabilised camera path so that the view still follows slow pans: samples the gyro
// stabiliser's orientation at a fixed step and runs a footage-motion filter over it.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>

namespace vel {
class FootageFilterBase_FIR;
namespace Stabilizer {
class GyroStabilizer;
}
}  // namespace vel

namespace kelrender {

class FootageSmoother {
public:
    // Mode 0 smooths nothing. A step that is not a positive finite number falls back to the
    // default step of the mode.
    FootageSmoother(int gyroCode, uint32_t mode, double step);

    // Samples the stabiliser's orientation at a, a + step, ... below b, then filters the path.
    void Run(vel::Stabilizer::GyroStabilizer& stabilizer, double a, double b);
    // The smoothed orientation at t (seconds) turned by the half-turn correction; identity in mode 0.
    glm::dquat Get(double t) const;

    uint32_t GetMode() const { return mode_; }
    double GetStep() const { return step_; }

    static double DefaultStep(uint32_t mode) { return mode == 5 ? 0.025 : 0.05; }

private:
    uint32_t mode_ = 0;
    double step_ = 0.05;
    std::shared_ptr<vel::FootageFilterBase_FIR> filter_;
    glm::dquat correction_{0.0, 0.0, 0.0, 1.0};  // w, x, y, z: a half-turn about Z
};

}  // namespace kelrender
