/*
 * Turns each camera orientation into the direction of a reference axis, smooths the sequence of
 * directions and builds an orientation from the one found at a requested time. Samples go into two
 * parallel vectors, directions and times, which lookups pair by index. The reference is applied as
 * samples arrive, so mode and reference must be settled before AddSample; changing either empties
 * both vectors.
 */
#include "gyrostab/FootageMotionFilter_FIR.h"

#include "gyrostab/RotationUtils.h"
#include "gyrostab/SequenceSmoothing.h"

namespace vel {

using Stabilizer::DirectionSlerp;
using Stabilizer::RotateByQuaternion;
using Stabilizer::YawPitchMatrix;

FootageMotionFilter_FIR::FootageMotionFilter_FIR() = default;

// Modes 1, 2, 5 and 6 overwrite the reference, so a custom SetReference has to follow this call.
// Other modes keep whatever axis was set before. Samples are dropped even if the mode stays the
// same.
void FootageMotionFilter_FIR::SetMode(unsigned int newMode) {
    mode = newMode;
    if (mode == 5 || mode == 6) reference = Eigen::Vector3d(0, 0, 1);
    if (mode == 1 || mode == 2) reference = Eigen::Vector3d(1, 0, 0);
    // Directions of the old reference axis would mix with the new one.
    directions.clear();
    times.clear();
}

double FootageMotionFilter_FIR::SetInterval(double seconds) { return StoreInterval(seconds, interval, rate); }

void FootageMotionFilter_FIR::GetOrientationMatrix(Eigen::Matrix3d& out, double time) {
    // Mode 4 smooths no direction, and nothing is known before the first sample.
    if (mode == 4 || directions.empty()) {
        out.setIdentity();
        return;
    }
    // LookupStored reads the first and last elements, so the empty case has to be answered above.
    const Eigen::Vector3d v = LookupStored(directions, times, rate, time, DirectionSlerp);
    out = YawPitchMatrix(v, mode != 1);
}

void FootageMotionFilter_FIR::GetOrientation(Eigen::Quaterniond& out, double time) {
    Eigen::Matrix3d m;
    GetOrientationMatrix(m, time);
    out = Eigen::Quaterniond(m).normalized();
}

void FootageMotionFilter_FIR::SetReference(const Eigen::Vector3d& direction) {
    // The base orientation is read only here; changing it later leaves the reference as it is
    // until the next SetReference.
    reference = RotateByQuaternion(baseOrientation.conjugate(), direction);
    directions.clear();
    times.clear();
}

void FootageMotionFilter_FIR::AddSample(const Eigen::Quaterniond& orientation, double time) {
    directions.push_back(RotateByQuaternion(orientation.conjugate(), reference));
    times.push_back(time);
}

// Modes 5 and 6 use their own, smaller smoothing settings. Without this call, lookups interpolate
// the raw directions.
void FootageMotionFilter_FIR::Smooth() {
    if (mode == 5 || mode == 6) {
        Stabilizer::SmoothDirections(directions, 5.0, 30);
    } else {
        Stabilizer::SmoothDirections(directions, 20.0, 300);
    }
}

void FootageMotionFilter_FIR::SetBaseOrientation(const Eigen::Quaterniond& base) { baseOrientation = base; }

void FootageMotionFilter_FIR::SetBaseOrientation(const Eigen::Quaterniond& first, const Eigen::Quaterniond& second) {
    // SetReference conjugates this again, so it ends up rotating by first * second itself.
    baseOrientation = (first * second).conjugate();
}

}  // namespace vel
