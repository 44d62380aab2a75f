/*
 * Converts between screen positions and points of the unit sphere, and turns a pair of directions
 * into a new yaw and pitch. Picking uses PoseMatrix to go from camera to world, projecting uses
 * its inverse, so both must share one pose to agree. RotateViewAngles builds its own rotation from
 * yaw and pitch alone.
 */
#include "CameraModel/SphereViewGeometry.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>

namespace kelrender {

// The shift comes last, along the already turned axes, so the camera orbits the centre: unturned
// at distance 1.8 it stands at (0, 0, 1.8).
glm::mat4 PoseMatrix(const CameraOrientation& o) {
    return glm::eulerAngleYX(o.yaw, o.pitch) * glm::eulerAngleZ(o.roll) *
           glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, o.distance));
}

bool PickSpherePoint(const glm::vec2& screen, const CameraOrientation& orientation, const CameraProjection& projection,
                     glm::vec3* hit) {
    // The image plane one unit high in front of the camera.
    const glm::vec4 onPlane((screen.x - 0.5f) * projection.aspect, 0.5f - screen.y,
                            static_cast<float>(-0.5 / std::tan(static_cast<double>(projection.fov) * 0.5)), 1.0f);
    const glm::mat4 view = PoseMatrix(orientation);
    const glm::vec3 e(view[3]);
    const glm::vec3 d = glm::normalize(glm::vec3(view * onPlane) - e);

    const float m = glm::length(e);
    const float s = glm::dot(d, -e);
    // q is the ray's nearest point to the centre. From distance 1.8 straight at the centre, r is 0
    // and the hit lies 1 + 1.8 along d, on the far side.
    const glm::vec3 q = e + (s / glm::dot(d, d)) * d;
    const float r = glm::length(q);
    const float alongChord = std::sqrt(std::max(0.0f, 1.0f - r * r));
    if (s < 0.0f) {
        // The centre lies behind the camera.
        if (m > 1.0f) return false;
        if (m == 1.0f) {
            *hit = e;
            return true;
        }
        *hit = e + d * (alongChord - glm::length(e - q));
        return true;
    }
    if (r > 1.0f) return false;
    *hit = e + d * (alongChord + glm::length(e - q));
    return true;
}

bool ProjectToViewport(const glm::vec3& point, const CameraOrientation& orientation, const CameraProjection& projection,
                       glm::vec2* screen) {
    const glm::vec4 inCamera = glm::inverse(PoseMatrix(orientation)) * glm::vec4(point, 1.0f);
    const glm::vec4 clip = projection.GetProjectionMatrix() * inCamera;
    const glm::vec4 ndc = clip / clip.w;
    // A point behind the camera has a negative w, which puts z above 1, so the upper bound refuses
    // it.
    if (ndc.z < 0.0f || ndc.z > 1.0f) return false;
    *screen = glm::vec2((ndc.x + 1.0f) * 0.5f, (1.0f - ndc.y) * 0.5f);
    return true;
}

float RotateViewAngles(const glm::vec3& from, const glm::vec3& to, CameraOrientation* angles) {
    const glm::mat4 current = glm::eulerAngleX(-angles->pitch) * glm::eulerAngleY(-angles->yaw);
    const glm::quat q1 = glm::quat_cast(current);
    const glm::quat q2 = glm::rotation(glm::normalize(from), glm::normalize(to));
    // q2 acts first, then the old view, so `from` lands where `to` was. Both must be non-zero to
    // be normalised.
    const glm::quat q = q1 * q2;
    angles->yaw = -std::atan2(2.0f * (q.y * q.w - q.z * q.x), 1.0f - 2.0f * (q.y * q.y + q.x * q.x));
    // Rounding can carry the sine a hair past 1 at a pitch of +-pi/2.
    angles->pitch = -std::asin(std::clamp(2.0f * (q.z * q.y + q.x * q.w), -1.0f, 1.0f));
    return angles->pitch;
}

}  // namespace kelrender
