//------------------------------------------------------------------------------
//  PerspectiveCamera.cc
//------------------------------------------------------------------------------
#include "Engine/Base/PerspectiveCamera.h"
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace Oryol {

//------------------------------------------------------------------------------
PerspectiveCamera::PerspectiveCamera(float fov, float aspect, const std::string& name, const glm::vec3& upAxis) :
    Camera(name, upAxis),
    fov_(fov),
    aspect_(aspect) {
}

//------------------------------------------------------------------------------
PerspectiveCamera::PerspectiveCamera(float fov, float aspect, float near, float far, const std::string& name,
                                     const glm::vec3& upAxis) :
    Camera(name, upAxis),
    fov_(fov),
    aspect_(aspect),
    near_(near),
    far_(far) {
}

//------------------------------------------------------------------------------
void
PerspectiveCamera::SetFov(float v) {
    // Vertical angle in radians, as std::tan expects it; the horizontal extent follows from the
    // aspect ratio.
    this->fov_ = v;
    this->projectionDirty_ = true;
}

void
PerspectiveCamera::SetAspect(float v) {
    this->aspect_ = v;
    this->projectionDirty_ = true;
}

void
PerspectiveCamera::SetNear(float v) {
    this->near_ = v;
    this->projectionDirty_ = true;
}

void
PerspectiveCamera::SetFar(float v) {
    this->far_ = v;
    this->projectionDirty_ = true;
}

void
PerspectiveCamera::SetZoom(float v) {
    // Used as a divisor in both GetZoomedFov and GetProjectionMatrix, so it must not be zero.
    this->zoom_ = v;
    this->projectionDirty_ = true;
}

//------------------------------------------------------------------------------
float
PerspectiveCamera::GetZoomedFov() const {
    // Zoom scales the tangent of the half angle, not the angle itself: a fov of 90 degrees at zoom
    // 2 gives 2 atan(1 / 2), about 53 degrees rather than 45.
    return float(2.0 * std::atan(std::tan(double(this->fov_) / 2.0) / double(this->zoom_)));
}

//------------------------------------------------------------------------------
glm::mat4
PerspectiveCamera::GetProjectionMatrix() {
    if (this->projectionDirty_) {
        // Half the height of the near plane. With a fov of 90 degrees, near 0.01 and zoom 2 this
        // is 0.005.
        const float h = float(std::tan(double(this->fov_) * 0.5) * double(this->near_) / double(this->zoom_));
        // h is a half extent but w is the full width, hence the factor 2 here and the halving
        // below; aspect 2 and h = 0.005 give w = 0.02.
        const float w = 2.0f * h * this->aspect_;
        this->projection_ = glm::frustum(-w / 2.0f, w / 2.0f, -h, h, this->near_, this->far_);
        this->projectionDirty_ = false;
    }
    return this->projection_;
}

} // namespace Oryol
