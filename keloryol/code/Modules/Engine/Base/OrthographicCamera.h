#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::OrthographicCamera
    @brief orthographic camera; zoom shrinks the visible rectangle about its centre

    The projection is rebuilt only after a setter ran.
*/
#include "Engine/Base/Camera.h"

namespace Oryol {

class OrthographicCamera : public Camera {
public:
    /// "OrthographicCamera", up (0, 1, 0), the view volume -1..1, near 0.1, far 2000
    OrthographicCamera();
    /// near 0.1, far 2000
    OrthographicCamera(float left, float right, float top, float bottom, const std::string& name, const glm::vec3& upAxis);
    OrthographicCamera(float left, float right, float top, float bottom, float near, float far, const std::string& name,
                       const glm::vec3& upAxis);

    void SetZoom(float v);
    void SetLeft(float v);
    void SetRight(float v);
    void SetTop(float v);
    void SetBottom(float v);
    void SetNear(float v);
    void SetFar(float v);
    float GetZoom() const { return this->zoom_; }
    float GetLeft() const { return this->left_; }
    float GetRight() const { return this->right_; }
    float GetTop() const { return this->top_; }
    float GetBottom() const { return this->bottom_; }
    float GetNear() const { return this->near_; }
    float GetFar() const { return this->far_; }

    glm::mat4 GetProjectionMatrix() override;

protected:
    float zoom_ = 1.0f;
    float left_ = -1.0f;
    float right_ = 1.0f;
    float top_ = 1.0f;
    float bottom_ = -1.0f;
    float near_ = 0.1f;
    float far_ = 2000.0f;
    bool projectionDirty_ = true;
    glm::mat4 projection_{1.0f};
};

} // namespace Oryol
