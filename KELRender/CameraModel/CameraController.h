// Turns the user's mouse, keyboard and touch input into the pose of the sphere view's camera:
// drag turns, fling keeps turning and slows down, wheel, arrow keys and pinch zoom, double tap or
// Enter steps through the view modes, and a pinch past the zoom limits springs back. Every change
// the user makes is reported through the transform callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>

#include <glm/glm.hpp>

#include "CameraModel/CameraProjection.h"
#include "CameraModel/SphereViewMode.h"
#include "Engine/Control/Animator.h"
#include "Engine/Control/FlingScroller.h"
#include "Engine/Control/InteractionArea.h"

namespace Oryol {
class PerspectiveCamera;
}

namespace kelrender {

// yaw, pitch, distance, field of view
using CameraTransform = std::tuple<float, float, float, float>;

struct TransformEvent {
    int32_t type = 0;  // the input event's type code
    CameraTransform transform;
    bool gestureEnded = false;
};

// What the sphere model and the project bridge use. Only Lock and Unlock take the lock; callers
// that share a controller across threads hold it around the rest.
class ICameraController {
public:
    virtual ~ICameraController() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The projection's fov and aspect, and the pose matrix as the camera's matrix.
    virtual void ApplyToCamera(Oryol::PerspectiveCamera* camera) = 0;
    virtual void SetViewMode(const SphereViewMode& mode) = 0;
    // Stops all motion first.
    virtual void SetPose(const CameraTransform& pose) = 0;
    virtual void SetOrientation(const CameraOrientation& orientation) = 0;
    virtual void SetLimits(const CameraLimits& limits) = 0;
    virtual void SetProjection(const CameraProjection& projection) = 0;
    virtual CameraTransform GetPose() = 0;
    virtual const CameraOrientation& GetOrientation() = 0;
    virtual const CameraLimits& GetLimits() = 0;
    virtual const CameraProjection& GetProjection() = 0;
    virtual void SetYaw(float yaw) = 0;
    virtual void SetPitch(float pitch) = 0;
    virtual void SetRoll(float roll) = 0;
    virtual void SetDistance(float distance) = 0;
    virtual void SetAspect(float aspect) = 0;
    virtual void SetFov(float fov) = 0;
};

class CameraController : public Oryol::InteractionArea, public ICameraController {
public:
    using TransformCallback = std::function<void(const TransformEvent&)>;
    using NowFunc = int64_t (*)();

    explicit CameraController(const SphereViewMode& mode);
    ~CameraController() override;

    // InteractionArea: input events and the per-frame step (ResetAreas) take the lock.
    void OnInputEvent(const Oryol::InputEvent& event) override;
    void Activate() override { enabled_ = true; }
    void DeActivate() override { enabled_ = false; }
    bool IsActive() override { return enabled_; }
    // Once per run-loop pass: plays the transition, the fling, the spring-back and the pose animation.
    void ResetAreas() override;

    void Lock() override;
    void Unlock() override;
    void ApplyToCamera(Oryol::PerspectiveCamera* camera) override;
    void SetViewMode(const SphereViewMode& mode) override;
    void SetPose(const CameraTransform& pose) override;
    void SetOrientation(const CameraOrientation& orientation) override { orientation_ = orientation; }
    void SetLimits(const CameraLimits& limits) override { limits_ = limits; }
    void SetProjection(const CameraProjection& projection) override { projection_ = projection; }
    CameraTransform GetPose() override;
    const CameraOrientation& GetOrientation() override { return orientation_; }
    const CameraLimits& GetLimits() override { return limits_; }
    const CameraProjection& GetProjection() override { return projection_; }
    void SetYaw(float yaw) override { orientation_.yaw = yaw; }
    void SetPitch(float pitch) override { orientation_.pitch = pitch; }
    void SetRoll(float roll) override { orientation_.roll = roll; }
    void SetDistance(float distance) override { orientation_.distance = distance; }
    void SetAspect(float aspect) override { projection_.aspect = aspect; }
    void SetFov(float fov) override { projection_.fov = fov; }

    void SetTransformCallback(TransformCallback callback) { callback_ = std::move(callback); }
    void StopAllMotion();
    void StartPoseAnimation(const Oryol::Animator<CameraTransform>& animator);
    void StopFling() { fling_.Reset(); }
    // Radians of turn per pixel of drag at the current fov and distance.
    float RotationSensitivity() const;

    const SphereViewMode& GetViewMode() const { return viewMode_; }
    bool IsTransitionRunning() const { return Running(transition_); }
    bool IsSpringBackRunning() const { return Running(springBack_); }
    bool IsFlingRunning() const { return fling_.IsRunning(); }
    // The clock of the animations and the fling, microseconds (tests hand in their own).
    void SetTimeSource(NowFunc now);

private:
    template <class T>
    static bool Running(const Oryol::Animator<T>& a) {
        return a.IsRunning() && !a.IsFinished();
    }
    template <class T>
    Oryol::Animator<T> NewAnimator() const {
        Oryol::Animator<T> a;
        a.SetTimeSource(now_);
        return a;
    }
    void HandleEvent(const Oryol::InputEvent& event);
    void Report(int32_t type, const CameraTransform& transform, bool gestureEnded);

    SphereViewMode viewMode_;
    std::mutex lock_;
    bool enabled_ = true;
    CameraOrientation orientation_;
    CameraProjection projection_;
    CameraLimits limits_;
    Oryol::Animator<std::tuple<float, float, float>> transition_;  // pitch, fov, distance
    bool flingStepped_ = false;
    float flingPrevX_ = 0.0f;
    float flingPrevY_ = 0.0f;
    Oryol::FlingScroller fling_;
    bool pinchActive_ = false;
    float pinchStartFov_ = 0.0f;
    float pinchStartDistance_ = 0.0f;
    Oryol::Animator<std::tuple<float, float>> springBack_;  // fov, distance
    float upperOvershoot_ = 1.05f;
    float lowerOvershoot_ = 0.4f;
    Oryol::Animator<CameraTransform> poseAnimation_;
    TransformCallback callback_;
    NowFunc now_;
};

class ICameraControllerFactory {
public:
    virtual ~ICameraControllerFactory() = default;
    virtual std::shared_ptr<ICameraController> Create() = 0;
};

class CameraControllerFactory : public ICameraControllerFactory {
public:
    // The process-wide factory.
    static CameraControllerFactory& GetDefault();
    // A controller in mode 0, not animated.
    std::shared_ptr<ICameraController> Create() override;
};

}  // namespace kelrender
