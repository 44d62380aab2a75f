// The sphere view camera's lens: vertical field of view (radians), aspect ratio (width / height),
// clip planes and zoom.
#pragma once

#include <glm/glm.hpp>

namespace kelrender {

struct CameraProjection {
    CameraProjection() = default;
    CameraProjection(float fov, float aspect, float near, float far, float zoom);

    // Right-handed OpenGL frustum; zoom narrows it.
    glm::mat4 GetProjectionMatrix() const;

    float fov = 1.6580628f;  // 95 degrees
    float aspect = 1.0f;
    float near = 0.001f;
    float far = 1000.0f;
    float zoom = 1.0f;
};

}  // namespace kelrender
