#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::PerspectiveCamera
    @brief perspective camera; zoom narrows the vertical field of view

    The projection is rebuilt only after a setter ran.
*/
#include "Engine/Base/Camera.h"

namespace Oryol {

class PerspectiveCamera : public Camera {
public:
    /// near 0.01, far 2000
    PerspectiveCamera(float fov, float aspect, const std::string& name, const glm::vec3& upAxis);
    PerspectiveCamera(float fov, float aspect, float near, float far, const std::string& name, const glm::vec3& upAxis);

    void SetFov(float v);
    void SetAspect(float v);
    void SetNear(float v);
    void SetFar(float v);
    void SetZoom(float v);
    float GetFov() const { return this->fov_; }
    float GetAspect() const { return this->aspect_; }
    float GetNear() const { return this->near_; }
    float GetFar() const { return this->far_; }
    float GetZoom() const { return this->zoom_; }
    /// the field of view the projection really shows: 2 atan(tan(fov/2) / zoom)
    float GetZoomedFov() const;

    glm::mat4 GetProjectionMatrix() override;

protected:
    float fov_;
    float aspect_;
    float near_ = 0.01f;
    float far_ = 2000.0f;
    float zoom_ = 1.0f;
    glm::mat4 projection_{1.0f};
    bool projectionDirty_ = true;
};

} // namespace Oryol
