/*
 * Tracks gravity in sensor axes and rebuilds the orientation from that vector alone, so heading is
 * not observed. Update does the whole step; the separate gyroscope and accelerometer calls only
 * move lastTime, apart from aligning on a first reading.
 */
#include "gyrostab/OrientationUKF.h"

#include "gyrostab/RotationUtils.h"

namespace vel {
namespace Stabilizer {

OrientationUKF::OrientationUKF() : ahrs(std::make_shared<vel::Ahrs>()) {}

OrientationUKF::~OrientationUKF() = default;

int OrientationUKF::Reset() { return IGyroFilterBase::Reset(); }

bool OrientationUKF::IsReady() { return initialized; }

void OrientationUKF::AlignTo(const Eigen::Vector3d& accel) {
    orientation = RotationBetween(accel, gravityRef);
    gravityEstimate = accel;
    initialized = true;
}

int OrientationUKF::Update(const GyroSample& sample) {
    const Eigen::Vector3d accel = sample.Accel();
    if (initialized) {
        const double dt = sample.Time() - lastTime;
        // A NaN angle turns nothing.
        const Eigen::Matrix3d turn = RotationVectorToMatrix(sample.Gyro() * dt);
        // With blend at 0.98 an old error shrinks to about 36 % after 50 samples (0.98^50 =
        // 0.364). The vector is not normalised, as RotationBetween uses only directions.
        gravityEstimate = blend * (turn * gravityEstimate) + (1.0 - blend) * accel;
    } else {
        AlignTo(accel);
    }
    // Always a proper rotation: the one taking the gravity estimate onto the world reference.
    orientation = RotationBetween(gravityEstimate, gravityRef);
    lastTime = sample.Time();
    return 0;
}

int OrientationUKF::UpdateGyro(const Eigen::Vector3d&, double time) {
    lastTime = time;
    return 0;
}

int OrientationUKF::UpdateAccel(const Eigen::Vector3d& accel, double time) {
    if (!initialized) AlignTo(accel);
    lastTime = time;
    return 0;
}

int OrientationUKF::UpdateHeading(const Eigen::Vector3d&, double) { return 0; }

int OrientationUKF::Configure(const Eigen::Matrix3d&, const Eigen::Vector3d&, const Eigen::Vector3d&) {
    // gravityEstimate keeps its old value until the next reading goes through AlignTo.
    initialized = false;
    return 0;
}

}  // namespace Stabilizer
}  // namespace vel
