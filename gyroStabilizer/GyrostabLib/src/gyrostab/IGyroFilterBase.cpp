#include "gyrostab/IGyroFilterBase.h"

#include "gyrostab/OrientationAKF.h"
#include "gyrostab/OrientationAKFBulletTime.h"
#include "gyrostab/OrientationUKF.h"
#include "gyrostab/RotationUtils.h"

namespace vel {
namespace Stabilizer {

IGyroFilterBase::IGyroFilterBase() = default;
IGyroFilterBase::~IGyroFilterBase() = default;

int IGyroFilterBase::Reset() {
    initialized = false;
    orientation.setIdentity();
    return 0;
}

int IGyroFilterBase::PredictOrientation(double dt, Eigen::Matrix3d& out) {
    out = RotationVectorToMatrix(-lastRate * dt) * orientation;
    return 0;
}

double IGyroFilterBase::GetTimeResolution() { return 0.001; }

bool IGyroFilterBase::InRange(const Eigen::Vector3d& v) const { return (v.array().abs() < rateLimit).all(); }

std::shared_ptr<IGyroFilterBase> CreateGyroFilter(int type, int mode) {
    if (mode != 1) return std::make_shared<OrientationAKFBulletTime>();
    if (type == 7) return std::make_shared<OrientationUKF>();
    if (type >= 0 && type <= 5) return nullptr;
    return std::make_shared<OrientationAKF>();
}

}  // namespace Stabilizer
}  // namespace vel
