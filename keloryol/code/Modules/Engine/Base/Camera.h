#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Camera
    @brief a scene node with a projection; it looks along its own -z axis
*/
#include "Engine/Base/Object3D.h"

namespace Oryol {

class Camera : public Object3D {
public:
    Camera(const std::string& name, const glm::vec3& upAxis);

    bool IsCamera() override;
    bool IsRenderObject() override;

    /// the projection of the camera
    virtual glm::mat4 GetProjectionMatrix() = 0;
    /// inverse of the world matrix
    glm::mat4 GetViewMatrix();
};

} // namespace Oryol
