// Screen positions <-> points of the unit view sphere for the sphere view. A screen position is
// (u, v) in [0, 1], (0, 0) at the viewport's top-left corner, v growing downwards.
#pragma once

#include <glm/glm.hpp>

#include "CameraModel/CameraProjection.h"
#include "CameraModel/SphereViewMode.h"

namespace kelrender {

// The camera's world matrix: eulerAngleYX(yaw, pitch) * eulerAngleZ(roll) * translate(0, 0, distance).
// The camera stands `distance` from the centre and looks along its -Z axis.
glm::mat4 PoseMatrix(const CameraOrientation& orientation);

// The point of the sphere seen at a screen position (the far side when the camera is outside);
// false when the ray misses the sphere. Uses the projection's fov and aspect only.
bool PickSpherePoint(const glm::vec2& screen, const CameraOrientation& orientation, const CameraProjection& projection,
                     glm::vec3* hit);

// The screen position of a point; false when it lies behind the camera or outside the depth range.
bool ProjectToViewport(const glm::vec3& point, const CameraOrientation& orientation, const CameraProjection& projection,
                       glm::vec2* screen);

// Turns the view so that direction `from` shows where direction `to` showed before (as far as yaw
// and pitch can, roll is kept): writes the new yaw and pitch into `angles`, whose roll and distance
// pass through, and returns the new pitch.
float RotateViewAngles(const glm::vec3& from, const glm::vec3& to, CameraOrientation* angles);

}  // namespace kelrender
