//------------------------------------------------------------------------------
//  TimeInterpolator.cc
//------------------------------------------------------------------------------
#include "Engine/Control/TimeInterpolator.h"
#include <cmath>

namespace Oryol {

//------------------------------------------------------------------------------
float
AccelerateDecelerateInterpolator::Interpolate(float x) const {
    // Over x in [0, 1] the angle runs from pi to 2 pi, so the cosine climbs from -1 to 1 and the
    // scaling maps that to 0 to 1.
    return std::cos((x + 1.0f) * 3.1415927f) * 0.5f + 0.5f;
}

//------------------------------------------------------------------------------
float
DecelerateInterpolator::Interpolate(float x) const {
    if (this->factor == 1.0f) {
        return 1.0f - (1.0f - x) * (1.0f - x);
    }
    // With factor 2 the exponent is 4: x = 0.5 gives 1 - 0.0625 = 0.9375.
    return 1.0f - std::pow(1.0f - x, 2.0f * this->factor);
}

} // namespace Oryol
