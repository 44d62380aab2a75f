/*
 * Stores the conjugate of each camera orientation, smooths those rotations and derives the answer
 * only at lookup. Because mode and reference are applied after interpolation, both can change
 * between lookups without adding the samples again. Orientations and times grow together and are
 * paired by index.
 */
#include "gyrostab/FootageMotionOrientFilter_FIR.h"

#include "gyrostab/RotationUtils.h"
#include "gyrostab/SequenceSmoothing.h"

namespace vel {

FootageMotionOrientFilter_FIR::FootageMotionOrientFilter_FIR() = default;

void FootageMotionOrientFilter_FIR::SetMode(unsigned int newMode) { mode = newMode; }

double FootageMotionOrientFilter_FIR::SetInterval(double seconds) { return StoreInterval(seconds, interval, rate); }

void FootageMotionOrientFilter_FIR::GetOrientation(Eigen::Quaterniond& out, double time) {
    // Nothing is known before the first sample.
    if (orientations.empty()) {
        out = Eigen::Quaterniond::Identity();
        return;
    }
    // Times outside the stored range get the first or last rotation; between samples, slerp takes
    // the shorter arc.
    const Eigen::Quaterniond p =
        LookupStored(orientations, times, rate, time,
                     [](const Eigen::Quaterniond& a, const Eigen::Quaterniond& b, double f) { return a.slerp(f, b); });
    if (mode == 4) {
        out = p;
        return;
    }
    // The stored reference counts only in modes other than 1, 2, 4, 5 and 6; the fixed axes below
    // replace it without changing the field.
    Eigen::Vector3d axis = reference;
    if (mode == 5 || mode == 6) axis = Eigen::Vector3d(0, 0, 1);
    if (mode == 1 || mode == 2) axis = Eigen::Vector3d(1, 0, 0);
    // The stored samples are already conjugated, so p is applied directly, without another
    // conjugate.
    const Eigen::Vector3d direction = Stabilizer::RotateByQuaternion(p, axis);
    out = Eigen::Quaterniond(Stabilizer::YawPitchMatrix(direction, mode != 1)).normalized();
}

void FootageMotionOrientFilter_FIR::GetOrientationMatrix(Eigen::Matrix3d& out, double time) {
    Eigen::Quaterniond q;
    GetOrientation(q, time);
    out = q.toRotationMatrix();
}

void FootageMotionOrientFilter_FIR::SetReference(const Eigen::Vector3d& direction) { reference = direction; }

void FootageMotionOrientFilter_FIR::AddSample(const Eigen::Quaterniond& orientation, double time) {
    orientations.push_back(orientation.conjugate());
    times.push_back(time);
}

// The same smoothing settings serve every mode, since the mode plays no part until lookup.
void FootageMotionOrientFilter_FIR::Smooth() { Stabilizer::SmoothRotations(orientations, 10.0, 400); }

}  // namespace vel
