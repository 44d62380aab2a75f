#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::TimeInterpolator
    @brief easing curve: maps a fraction of time in [0, 1] to a fraction of progress

    Immutable after construction and shared through Oryol::Ptr.
*/
#include "Core/RefCounted.h"

namespace Oryol {

class TimeInterpolator : public RefCounted {
public:
    /// eased progress for the time fraction x
    virtual float Interpolate(float x) const = 0;
};

//------------------------------------------------------------------------------
/**
    @class Oryol::AccelerateDecelerateInterpolator
    @brief starts and ends slowly: cos((x + 1) * pi) / 2 + 0.5
*/
class AccelerateDecelerateInterpolator : public TimeInterpolator {
public:
    float Interpolate(float x) const override;
};

//------------------------------------------------------------------------------
/**
    @class Oryol::DecelerateInterpolator
    @brief starts fast and slows down: 1 - (1 - x)^(2 * factor)
*/
class DecelerateInterpolator : public TimeInterpolator {
public:
    explicit DecelerateInterpolator(float factor = 1.0f) : factor(factor) {}
    float Interpolate(float x) const override;

    const float factor;
};

} // namespace Oryol
