//------------------------------------------------------------------------------
//  Camera.cc
//------------------------------------------------------------------------------
#include "Engine/Base/Camera.h"
#include <glm/matrix.hpp>

namespace Oryol {

Camera::Camera(const std::string& name, const glm::vec3& upAxis) : Object3D(name, upAxis) {
}

// Makes Object3D::LookAt reverse its direction, so that -z and not +z faces the target.
bool
Camera::IsCamera() {
    return true;
}

bool
Camera::IsRenderObject() {
    return false;
}

glm::mat4
Camera::GetViewMatrix() {
    // The world matrix takes camera space to world space, so its inverse brings world points in
    // front of the camera. GetWorldMatrix refreshes stale matrices first.
    return glm::inverse(this->GetWorldMatrix());
}

} // namespace Oryol
