#include "Stabilization/FootageSmoother.h"

#include <algorithm>
#include <cmath>

#include "gyrostab/FootageFilterBase_FIR.h"
#include "gyrostab/GyroStabilizer.h"

namespace kelrender {
namespace {

// Points any path may take, however few orientations there are.
constexpr uint64_t kFewestSteps = 1024;

}  // namespace

FootageSmoother::FootageSmoother(int gyroCode, uint32_t mode, double step) : mode_(mode), step_(step) {
    // A zero timelapse interval or frame rate would make the path loop for ever.
    if (!std::isfinite(step_) || !(step_ > 0)) step_ = DefaultStep(mode);
    if (mode_ == 0) return;
    filter_ = vel::FootageFilterBase_FIR::Create(gyroCode == 9 ? 1 : 0);
    if (!filter_) return;
    filter_->SetInterval(step_);
    filter_->SetMode(mode_);
}

void FootageSmoother::Run(vel::Stabilizer::GyroStabilizer& stabilizer, double a, double b) {
    if (mode_ == 0 || !filter_) return;
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    // Counted rather than summed, so a long path does not drift off the step grid. The path needs no
    // more points than the stabiliser holds orientations: times far apart (damaged samples) end
    // the path there rather than after billions of steps.
    const uint64_t most = static_cast<uint64_t>(std::max(stabilizer.GetOrientationCount(), 0)) + kFewestSteps;
    for (uint64_t k = 0; k < most; ++k) {
        const double t = a + static_cast<double>(k) * step_;
        if (!(t < b)) break;
        Eigen::Quaterniond q;
        stabilizer.GetOrientation(q, t);
        filter_->AddSample(q, t);
    }
    filter_->Smooth();
}

glm::dquat FootageSmoother::Get(double t) const {
    if (mode_ == 0 || !filter_) return glm::dquat(1.0, 0.0, 0.0, 0.0);
    Eigen::Quaterniond q;
    filter_->GetOrientation(q, t);
    return glm::dquat(q.w(), q.x(), q.y(), q.z()) * correction_;
}

}  // namespace kelrender
