#include "project/model/KeyFrameAnimation.h"

#include <glm/gtc/quaternion.hpp>

namespace studio {

namespace {

double linear(double t, double b, double c, double d) { return c * t / d + b; }

double cubicOut(double t, double b, double c, double d) {
    const double u = t / d - 1;
    return (u * u * u + 1) * c + b;
}

double cubicIn(double t, double b, double c, double d) {
    const double u = t / d;
    return u * u * u * c + b;
}

double cubicOutIn(double t, double b, double c, double d) {
    const double u = t / (d * 0.5) - 1;
    return (u * u * u + 1) * (c * 0.5) + b;
}

double cubicInOut(double t, double b, double c, double d) {
    const double u = t / (d * 0.5);
    if (u < 1) return (c * 0.5) * u * u * u + b;
    const double v = u - 2;
    return (v * v * v + 2) * (c * 0.5) + b;
}

double hold(double, double b, double, double) { return b; }

}  // namespace

KeyFrameAnimation::KeyFrameAnimation(sp<KeyFrame> from, sp<KeyFrame> to, int32_t easing)
    : from_(std::move(from)), to_(std::move(to)) {
    SetEasing(easing);
}

KeyFrameAnimation::EasingFunction KeyFrameAnimation::easingFunction(int32_t easing) {
    switch (easing) {
        case 1: return cubicOut;
        case 2: return cubicIn;
        case 3: return cubicOutIn;
        case 4: return cubicInOut;
        case 5: return hold;
        default: return linear;
    }
}

void KeyFrameAnimation::SetEasing(int32_t easing) {
    easing_ = easing;
    function_ = easingFunction(easing);
}

sp<KeyFrame> KeyFrameAnimation::Evaluate(int64_t sinceFromMs) const {
    auto frame = std::make_shared<KeyFrame>();
    if (from_->renderType == 1) {
        const double t = double(sinceFromMs);
        const double d = double(to_->time) - double(from_->time);
        auto ease = [&](float from, float to) { return float(function_(t, from, double(to) - double(from), d)); };
        const SphericalRenderInfo& a = from_->info;
        const SphericalRenderInfo& b = to_->info;
        SphericalRenderInfo& out = frame->info;
        out.fov = ease(a.fov, b.fov);
        out.distance = ease(a.distance, b.distance);
        const float p = float(function_(t, 0, 1, d));
        const glm::quat q = glm::slerp(glm::quat(a.rotationW, a.rotationX, a.rotationY, a.rotationZ),
                                       glm::quat(b.rotationW, b.rotationX, b.rotationY, b.rotationZ), p);
        out.rotationX = q.x;
        out.rotationY = q.y;
        out.rotationZ = q.z;
        out.rotationW = q.w;
        out.tilt = ease(a.tilt, b.tilt);
        out.pan = ease(a.pan, b.pan);
        out.roll = ease(a.roll, b.roll);
    }
    frame->time = sinceFromMs;
    frame->renderType = from_->renderType;
    return frame;
}

}  // namespace studio
