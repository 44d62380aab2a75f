//------------------------------------------------------------------------------
//  OrthographicCamera.cc
//------------------------------------------------------------------------------
#include "Engine/Base/OrthographicCamera.h"
#include <glm/gtc/matrix_transform.hpp>

namespace Oryol {

//------------------------------------------------------------------------------
OrthographicCamera::OrthographicCamera() : Camera("OrthographicCamera", glm::vec3(0.0f, 1.0f, 0.0f)) {
}

//------------------------------------------------------------------------------
OrthographicCamera::OrthographicCamera(float left, float right, float top, float bottom, const std::string& name,
                                       const glm::vec3& upAxis) :
    Camera(name, upAxis),
    left_(left),
    right_(right),
    top_(top),
    bottom_(bottom) {
}

//------------------------------------------------------------------------------
OrthographicCamera::OrthographicCamera(float left, float right, float top, float bottom, float near, float far,
                                       const std::string& name, const glm::vec3& upAxis) :
    Camera(name, upAxis),
    left_(left),
    right_(right),
    top_(top),
    bottom_(bottom),
    near_(near),
    far_(far) {
}

//------------------------------------------------------------------------------
void
OrthographicCamera::SetZoom(float v) {
    // Zoom divides both half extents in GetProjectionMatrix, so it must not be zero; 2 halves the
    // visible width and height.
    this->zoom_ = v;
    // Only the flag is set here, so several setter calls in a row cost a single rebuild at the
    // next GetProjectionMatrix.
    this->projectionDirty_ = true;
}

void
OrthographicCamera::SetLeft(float v) {
    this->left_ = v;
    this->projectionDirty_ = true;
}

void
OrthographicCamera::SetRight(float v) {
    this->right_ = v;
    this->projectionDirty_ = true;
}

void
OrthographicCamera::SetTop(float v) {
    this->top_ = v;
    this->projectionDirty_ = true;
}

void
OrthographicCamera::SetBottom(float v) {
    this->bottom_ = v;
    this->projectionDirty_ = true;
}

void
OrthographicCamera::SetNear(float v) {
    // Unlike a perspective near plane, this one may be zero or negative, which puts it behind the
    // camera.
    this->near_ = v;
    this->projectionDirty_ = true;
}

void
OrthographicCamera::SetFar(float v) {
    this->far_ = v;
    this->projectionDirty_ = true;
}

//------------------------------------------------------------------------------
glm::mat4
OrthographicCamera::GetProjectionMatrix() {
    // The flag starts out true, so the first call builds the matrix and the constructors need not.
    if (this->projectionDirty_) {
        const float cx = (this->left_ + this->right_) * 0.5f;
        // Half the width after zoom, measured from the centre cx: left 0, right 4 and zoom 2 give
        // cx = 2 and hw = 1, so x runs from 1 to 3.
        const float hw = (this->right_ - this->left_) / (2.0f * this->zoom_);
        const float cy = (this->bottom_ + this->top_) * 0.5f;
        const float hh = (this->top_ - this->bottom_) / (2.0f * this->zoom_);
        // glm::ortho takes bottom before top, the reverse of this class's constructors, so cy - hh
        // has to come first.
        this->projection_ = glm::ortho(cx - hw, cx + hw, cy - hh, cy + hh, this->near_, this->far_);
        this->projectionDirty_ = false;
    }
    // Returned by value: a matrix the caller keeps does not follow later setter calls.
    return this->projection_;
}

} // namespace Oryol
