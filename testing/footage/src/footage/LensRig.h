#pragma once

#include <array>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "footage/CameraTable.h"

namespace vel_testing {

// One lens of an offset: circle radius and centre in pixels of the whole (merged) picture, and
// the lens's turn in degrees.
struct LensPose {
    double radius = 0;
    double centerX = 0;
    double centerY = 0;
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
};

// The lens offset a file carries: both lenses measured in one picture of width x height, lens 0
// in the left half, lens 1 in the right half, whatever the files' layout.
struct LensOffset {
    std::array<LensPose, 2> lenses;
    int width = 0;
    int height = 0;
    int lensCode = 0;

    // Circles centred in their halves, filling 98% of the half height, no turn.
    static LensOffset Centred(const CameraSpec& camera, int width, int height);
    // The values as the offset text carries them (three decimals), so that what a file says and
    // what its pictures were made with are the same numbers.
    LensOffset Rounded() const;
    std::string ToText() const;
};

// Rotation matrices about the axes, angle in degrees, right-handed.
Eigen::Matrix3d RotX(double degrees);
Eigen::Matrix3d RotY(double degrees);
Eigen::Matrix3d RotZ(double degrees);

// One fisheye lens. Directions are in the camera frame: the frame in which lens 0 looks along -Z
// and lens 1 along +Z for an offset without turns, Y up.
class FisheyeLens {
public:
    FisheyeLens(const CameraSpec& camera, const LensPose& pose, int index);

    // Image radius in pixels at polar angle theta (degrees); the circle edge at half the field
    // of view lies at exactly `radius`.
    double RadiusAt(double thetaDegrees) const;
    // Camera-frame direction -> position in the merged picture in pixels (pixel i spans [i, i+1)).
    // Angles past half the field of view land on the circle edge.
    Eigen::Vector2d Project(const Eigen::Vector3d& direction) const;
    // Position in the merged picture -> unit camera-frame direction; false outside the circle.
    bool Unproject(double x, double y, Eigen::Vector3d* direction) const;
    // Camera frame -> the lens's own frame (optical axis +Z).
    const Eigen::Matrix3d& Matrix() const { return matrix_; }
    const LensPose& Pose() const { return pose_; }

private:
    double ThetaForRadius(double r) const;

    std::array<double, 5> poly_;
    double halfFov_;
    double polyAtEdge_;
    LensPose pose_;
    Eigen::Matrix3d matrix_;
    std::vector<double> radiusTable_;  // radius at theta = i * kThetaStep
};

// Both lenses of a camera with an offset, and the fixed turn between scene and camera frame.
class LensRig {
public:
    LensRig(const CameraSpec& camera, const LensOffset& offset);

    const CameraSpec& Camera() const { return camera_; }
    const LensOffset& Offset() const { return offset_; }
    const FisheyeLens& Lens(int index) const { return lenses_[index]; }
    // Camera frame = cameraRotation * Orientation() * scene direction. With the identity camera
    // rotation the stitched panorama is the scene itself.
    const Eigen::Matrix3d& Orientation() const { return orientation_; }
    // 1 where lens 0 alone is shown, 0 where lens 1 alone is, a ramp across the seam band.
    double SeamAlpha(const Eigen::Vector3d& cameraDirection) const;
    // Angle of a camera-frame direction from the seam plane, degrees (positive on lens 0's side).
    static double SeamAngle(const Eigen::Vector3d& cameraDirection);

private:
    CameraSpec camera_;
    LensOffset offset_;
    std::vector<FisheyeLens> lenses_;
    Eigen::Matrix3d orientation_;
};

}  // namespace vel_testing
