/*
 * Turns the lens values into an OpenGL frustum matrix.
 */
#include "CameraModel/CameraProjection.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace kelrender {

CameraProjection::CameraProjection(float fov_, float aspect_, float near_, float far_, float zoom_)
    : fov(fov_), aspect(aspect_), near(near_), far(far_), zoom(zoom_) {}

glm::mat4 CameraProjection::GetProjectionMatrix() const {
    // Half the near plane's height: near 0.001 at 90 degrees and zoom 2 gives 0.0005. A zoom of 0
    // would divide by zero.
    const float top = static_cast<float>(std::tan(static_cast<double>(fov) / 2.0)) * near / zoom;
    const float right = top * aspect;
    return glm::frustum(-right, right, -top, top, near, far);
}

}  // namespace kelrender
