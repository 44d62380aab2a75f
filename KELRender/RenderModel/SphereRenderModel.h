// Camera footage on the inside of a sphere of radius 1, seen through a perspective camera that the
// user steers through the camera controller: both lenses stitched on the GPU, one lens, or an
// equirectangular picture; with the logo and stickers on the sphere and the footage stabilised.
#pragma once

#include <memory>

#include "CameraModel/CameraController.h"
#include "Engine/Base/PerspectiveCamera.h"
#include "RenderModel/FeatureRenderModel.h"

namespace kelrender {

class SphereRenderModel : public FeatureRenderModel {
public:
    // SPHERE_STITCHING, SPHERE_EQUIRECTANGULAR or SPHERE_FISHEYE_DEWARP; any other type ends the process.
    // With a factory the model owns its controller's interaction and registers it with a dispatcher.
    SphereRenderModel(const RenderModelType& type, ICameraControllerFactory& factory);
    // A handed-in controller is shared and never registered with a dispatcher.
    SphereRenderModel(const RenderModelType& type, std::shared_ptr<ICameraController> controller);

    bool SupportModel(const RenderModelType& type) override;
    int GetTextureCount() override;
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;
    Oryol::Camera* GetCamera() override { return &camera_; }
    void AttachInteraction(Oryol::InteractionDispatcher* dispatcher) override;
    void DetachInteraction(Oryol::InteractionDispatcher* dispatcher) override;
    void AdjustInteraction(Oryol::InteractionDispatcher* dispatcher, const glm::vec4& rect, int order) override;
    int GetKind() override { return kKindSphere; }
    // The aspect of the controller's projection.
    float GetAspectRatio() override;

    // The bridge locks it around its view-mode and pose calls.
    std::shared_ptr<ICameraController>& GetCameraController() { return controller_; }
    bool OwnsInteraction() const { return ownsInteraction_; }

    // Screen points run from (0, 0) at the viewport's top-left to (1, 1), y downwards.
    bool ScreenToSphere(const glm::vec2& point, glm::vec3* direction);
    bool SphereToScreen(const glm::vec3& direction, glm::vec2* point);
    // Turns the view (yaw and pitch; roll and distance kept) to look along the direction.
    void LookAt(const glm::vec3& direction);
    bool LookAtScreenPoint(const glm::vec2& point);
    // Turns the view so that `from` shows where `to` showed.
    void RotateView(const glm::vec3& from, const glm::vec3& to);
    // The screen rectangle (x, y, width, height) around a sticker's visible corners.
    bool GetStickerScreenRect(const Sticker& sticker, glm::vec4* rect);
    // The stored sticker whose centre is angularly nearest the hit point, within half its size.
    bool PickSticker(const glm::vec2& point, Sticker& out) override;

    // Yaw, pitch and roll of a rotation that maps world directions into the camera.
    static glm::vec3 YawPitchRoll(const glm::quat& q);

protected:
    void OnBeforeDraw(const glm::vec4& viewport) override;
    std::shared_ptr<TextureRenderObject> CreateObject(const RenderModelType& type) override;

private:
    // The controller's orientation and projection, read under its lock.
    void ReadView(CameraOrientation* orientation, CameraProjection* projection);
    CameraController* InteractionController() const;

    Oryol::PerspectiveCamera camera_;
    std::shared_ptr<ICameraController> controller_;
    bool ownsInteraction_;
};

}  // namespace kelrender
