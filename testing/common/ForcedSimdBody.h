// The CPU fast paths take a forced SIMD body while this lives, and what was in force before it
// (another guard's body, or none) once it is gone, however the scope is left.
#pragma once

#include "ScopedSeam.h"
#include "knife/SimdDispatch.h"

namespace vel_testing {

class ForcedSimdBody {
public:
    explicit ForcedSimdBody(knife::SimdBody body) : seam_(knife::SimdDispatch::ForceForTesting(body), &Apply) {}

    // The body taken: the one asked for, at most the best the processor runs.
    knife::SimdBody taken() const { return seam_.value(); }

private:
    static void Apply(const knife::SimdBody* body) {
        if (body)
            knife::SimdDispatch::ForceForTesting(*body);
        else
            knife::SimdDispatch::ClearForTesting();
    }

    ScopedSeam<ForcedSimdBody, knife::SimdBody> seam_;
};

}  // namespace vel_testing
