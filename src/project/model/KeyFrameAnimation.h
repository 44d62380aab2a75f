// The eased move between two neighbouring keyframes.
#pragma once

#include <cstdint>
#include <functional>

#include "models/KeyFrame.h"

namespace studio {

class KeyFrameAnimation {
public:
    // (time since the start, start value, change, duration) -> value.
    using EasingFunction = std::function<double(double, double, double, double)>;

    KeyFrameAnimation(sp<KeyFrame> from, sp<KeyFrame> to, int32_t easing);

    // 0 linear, 1 fast start, 2 slow start, 3 fast-slow-fast, 4 slow-fast-slow, 5 hold the start;
    // any other code is linear.
    void SetEasing(int32_t easing);
    int32_t easing() const { return easing_; }
    const sp<KeyFrame>& from() const { return from_; }
    const sp<KeyFrame>& to() const { return to_; }

    // A new keyframe with the pose `sinceFromMs` after the from keyframe. The caller keeps the
    // keyframes' values from changing meanwhile.
    sp<KeyFrame> Evaluate(int64_t sinceFromMs) const;

    static EasingFunction easingFunction(int32_t easing);

private:
    int32_t easing_ = 0;
    EasingFunction function_;
    sp<KeyFrame> from_;
    sp<KeyFrame> to_;
};

}  // namespace studio
