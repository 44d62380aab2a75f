#include "CameraModel/CameraController.h"

#include <algorithm>
#include <cmath>

#include "CameraModel/SphereViewGeometry.h"
#include "Core/Log.h"
#include "Core/Time/Clock.h"
#include "Engine/Base/PerspectiveCamera.h"
#include "Input/InputEvent.h"

namespace kelrender {

namespace {

constexpr int64_t kTransitionUs = 1000000;
constexpr int64_t kSpringBackUs = 300000;
constexpr float kWheelFovStep = 0.1f;
constexpr float kArrowDistanceStep = 0.0125f;
constexpr float kFlingMaxVelocity = 4000.0f;
constexpr float kFlingLimit = 100000.0f;

// The angle at the sphere's centre that the visible part of the sphere spans; pi once the camera
// stands outside.
double VisibleSpan(double fov, double distance) {
    const double a = std::asin(distance * std::sin(fov * 0.5));
    if (std::isnan(a)) return M_PI;
    return 2.0 * (a + fov * 0.5);
}

bool Inside(float value, const CameraRange& range) { return value >= range.minimum && value <= range.maximum; }

}  // namespace

CameraController::CameraController(const SphereViewMode& mode)
    : viewMode_(mode),
      orientation_(mode.GetOrientation()),
      projection_(mode.GetFov(), 1.0f, 0.001f, 1000.0f, 1.0f),
      limits_(mode.GetLimits()),
      now_(&Oryol::Clock::NowMicroseconds) {}

CameraController::~CameraController() = default;

void CameraController::SetTimeSource(NowFunc now) {
    now_ = now;
    transition_.SetTimeSource(now);
    springBack_.SetTimeSource(now);
    poseAnimation_.SetTimeSource(now);
    fling_.SetTimeSource(now);
}

void CameraController::Lock() { lock_.lock(); }

void CameraController::Unlock() { lock_.unlock(); }

void CameraController::ApplyToCamera(Oryol::PerspectiveCamera* camera) {
    camera->SetFov(projection_.fov);
    camera->SetAspect(projection_.aspect);
    camera->SetMatrix(PoseMatrix(orientation_));
}

float CameraController::RotationSensitivity() const {
    static const double reference = VisibleSpan(M_PI / 2.0, 0.8125);
    return float(0.002 * VisibleSpan(projection_.fov, orientation_.distance) / reference);
}

void CameraController::SetViewMode(const SphereViewMode& mode) {
    viewMode_ = mode;
    limits_ = mode.GetLimits();
    const float pitch = mode.GetOrientation().pitch;
    const float distance = mode.GetOrientation().distance;
    if (!mode.IsAnimated()) {
        orientation_.pitch = pitch;
        orientation_.distance = distance;
        projection_.fov = mode.GetFov();
        return;
    }
    // BeginWith clears a running transition, so a new mode restarts from where the view is now.
    transition_.BeginWith(0.0f, std::make_tuple(orientation_.pitch, projection_.fov, orientation_.distance))
        .Keyframe(1.0f, std::make_tuple(pitch, mode.GetFov(), distance),
                  Oryol::Ptr<Oryol::TimeInterpolator>(new Oryol::AccelerateDecelerateInterpolator()));
    transition_.SetDuration(kTransitionUs);
    transition_.Start();
}

void CameraController::SetPose(const CameraTransform& pose) {
    StopAllMotion();
    std::tie(orientation_.yaw, orientation_.pitch, orientation_.distance, projection_.fov) = pose;
}

CameraTransform CameraController::GetPose() {
    return CameraTransform(orientation_.yaw, orientation_.pitch, orientation_.distance, projection_.fov);
}

void CameraController::StopAllMotion() {
    transition_ = NewAnimator<std::tuple<float, float, float>>();
    springBack_ = NewAnimator<std::tuple<float, float>>();
    poseAnimation_ = NewAnimator<CameraTransform>();
    fling_.Reset();
}

void CameraController::StartPoseAnimation(const Oryol::Animator<CameraTransform>& animator) {
    StopAllMotion();
    poseAnimation_ = animator;
}

void CameraController::OnInputEvent(const Oryol::InputEvent& event) {
    std::lock_guard<std::mutex> guard(lock_);
    if (enabled_ && !Running(springBack_)) HandleEvent(event);
}

void CameraController::Report(int32_t type, const CameraTransform& transform, bool gestureEnded) {
    if (!callback_) return;
    TransformEvent e;
    e.type = type;
    e.transform = transform;
    e.gestureEnded = gestureEnded;
    callback_(e);
}

void CameraController::HandleEvent(const Oryol::InputEvent& event) {
    using Type = Oryol::InputEvent::TypeCode;
    if (Running(transition_)) return;
    const int32_t code = int32_t(event.Type);
    float& yaw = orientation_.yaw;
    float& pitch = orientation_.pitch;
    float& distance = orientation_.distance;
    float& fov = projection_.fov;
    const auto now = [&] { return GetPose(); };

    if (fling_.IsRunning() && (event.Type == Type::MouseButtonDown || event.Type == Type::TouchBegan)) {
        fling_.Reset();
        Report(code, now(), false);
        return;
    }
    switch (event.Type) {
        case Type::KeyDown:
            if (event.KeyCode == Oryol::Key::Enter) {
                break;  // steps the mode below, as a double tap
            } else if (event.KeyCode == Oryol::Key::Down || event.KeyCode == Oryol::Key::Up) {
                distance += event.KeyCode == Oryol::Key::Down ? kArrowDistanceStep : -kArrowDistanceStep;
                distance = limits_.ClampDistance(distance);
                Report(code, now(), false);
            }
            return;
        case Type::DoubleTapped: break;
        case Type::MouseScroll: {
            const CameraRange& f = limits_.fov;
            const CameraRange& d = limits_.distance;
            const float fovBefore = fov;
            fov = limits_.ClampFov(fov - event.Scrolling.y * kWheelFovStep);
            if (d.maximum - d.minimum > 1e-6f) {
                const float t = f.maximum - f.minimum > 1e-6f ? (fov - f.minimum) / (f.maximum - f.minimum)
                                                              : (distance - d.minimum) / (d.maximum - d.minimum) + 0.2f;
                const float along = limits_.ClampDistance(d.minimum + t * (d.maximum - d.minimum));
                // A mode's own distance need not lie on the line that ties it to the field of view
                // (the top-down view stands nearer than its field of view says): the distance only
                // follows in the direction the field of view moved, so a step never zooms both ways.
                if (fov < fovBefore) {
                    distance = std::min(distance, along);
                } else if (fov > fovBefore) {
                    distance = std::max(distance, along);
                } else if (f.maximum - f.minimum <= 1e-6f) {
                    distance = along;
                }
            }
            Report(code, now(), false);
            return;
        }
        case Type::Panning: {
            const float k = RotationSensitivity();
            // A pan carries its movement since the previous pan event in the first contact.
            yaw += k * event.TouchMovement[0].x;
            pitch = limits_.ClampPitch(pitch + k * event.TouchMovement[0].y);
            Report(code, now(), false);
            return;
        }
        case Type::PinchingStarted:
            pinchActive_ = true;
            pinchStartFov_ = fov;
            pinchStartDistance_ = distance;
            return;
        case Type::Pinching: {
            if (!pinchActive_) return;
            const float r = glm::length(event.TouchPosition[1] - event.TouchPosition[0]) /
                            glm::length(event.TouchStartPosition[1] - event.TouchStartPosition[0]);
            const float s = std::log(r) / 6.0f;
            const auto stretch = [&](const CameraRange& range, float start) {
                const CameraRange loose{lowerOvershoot_ * range.minimum, upperOvershoot_ * range.maximum};
                return loose.Clamp(start - (loose.maximum / loose.minimum) * s);
            };
            fov = stretch(limits_.fov, pinchStartFov_);
            distance = stretch(limits_.distance, pinchStartDistance_);
            Report(code, now(), false);
            return;
        }
        case Type::PinchingEnded:
        case Type::PinchingCancelled: {
            pinchActive_ = false;
            const CameraTransform before = now();
            if (!Inside(fov, limits_.fov) || !Inside(distance, limits_.distance)) {
                springBack_.BeginWith(0.0f, std::make_tuple(fov, distance))
                    .Keyframe(1.0f, std::make_tuple(limits_.ClampFov(fov), limits_.ClampDistance(distance)),
                              Oryol::Ptr<Oryol::TimeInterpolator>(new Oryol::DecelerateInterpolator(1.0f)));
                springBack_.SetDuration(kSpringBackUs);
                springBack_.Start();
            }
            Report(code, before, true);
            return;
        }
        case Type::Fling: {
            const glm::vec2 start = event.FlingEndPosition[0];
            float vx = event.Velocity.x;
            float vy = event.Velocity.y;
            if (std::fabs(vx) > std::fabs(vy)) {
                vy = 0.0f;
            } else {
                vx = 0.0f;
            }
            vx = std::clamp(vx, -kFlingMaxVelocity, kFlingMaxVelocity);
            vy = std::clamp(vy, -kFlingMaxVelocity, kFlingMaxVelocity);
            fling_.Fling(start.x, start.y, vx, vy, -kFlingLimit, kFlingLimit, -kFlingLimit, kFlingLimit);
            flingStepped_ = false;
            Oryol::Log::Info("fling: position: %.2f, %.2f, vx: %.2f, vy: %.2f, clamped vx: %.2f, clamped vy: %.2f\n",
                             start.x, start.y, event.Velocity.x, event.Velocity.y, vx, vy);
            const float k = RotationSensitivity();
            Report(code,
                   CameraTransform(yaw + k * (fling_.GetFinalX() - fling_.GetStartX()),
                                   limits_.ClampPitch(pitch + k * (fling_.GetFinalY() - fling_.GetStartY())), distance,
                                   fov),
                   true);
            return;
        }
        default: return;
    }
    // Enter or double tap: the next built-in mode, animated; a custom mode leads to mode 0.
    const int32_t next = viewMode_.GetType() + 1 < 4 ? viewMode_.GetType() + 1 : 0;
    const SphereViewMode mode = SphereViewMode::OfType(next, true);
    SetViewMode(mode);
    Report(code,
           CameraTransform(mode.GetOrientation().yaw, mode.GetOrientation().pitch, mode.GetOrientation().distance,
                           mode.GetFov()),
           false);
}

void CameraController::ResetAreas() {
    std::lock_guard<std::mutex> guard(lock_);
    if (Running(transition_)) {
        transition_.Update();
        std::tie(orientation_.pitch, projection_.fov, orientation_.distance) = transition_.GetValue();
    }
    if (fling_.IsRunning()) {
        fling_.ComputeOffset();
        const float x = fling_.GetCurrX();
        const float y = fling_.GetCurrY();
        const float prevX = flingStepped_ ? flingPrevX_ : fling_.GetStartX();
        const float prevY = flingStepped_ ? flingPrevY_ : fling_.GetStartY();
        const float k = RotationSensitivity();
        orientation_.yaw += k * (x - prevX);
        orientation_.pitch = limits_.ClampPitch(orientation_.pitch + k * (y - prevY));
        flingPrevX_ = x;
        flingPrevY_ = y;
        flingStepped_ = true;
    } else {
        flingStepped_ = false;
    }
    if (Running(springBack_)) {
        springBack_.Update();
        std::tie(projection_.fov, orientation_.distance) = springBack_.GetValue();
    }
    if (Running(poseAnimation_)) {
        poseAnimation_.Update();
        std::tie(orientation_.yaw, orientation_.pitch, orientation_.distance, projection_.fov) =
            poseAnimation_.GetValue();
    }
}

CameraControllerFactory& CameraControllerFactory::GetDefault() {
    static CameraControllerFactory factory;
    return factory;
}

std::shared_ptr<ICameraController> CameraControllerFactory::Create() {
    return std::make_shared<CameraController>(SphereViewMode::OfType(SphereViewMode::kInside, false));
}

}  // namespace kelrender
