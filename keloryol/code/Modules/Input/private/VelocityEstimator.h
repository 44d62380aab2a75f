#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::VelocityEstimator
    @brief polynomial estimate of one pointer's motion

    xCoeff/yCoeff are coefficients over time in seconds relative to `time`:
    [0] position, [1] velocity, [2] half the acceleration.
*/
#include <cstdint>

namespace Oryol {
namespace _priv {

struct VelocityEstimator {
    static constexpr int MaxDegree = 4;

    int64_t time = 0;
    float xCoeff[MaxDegree + 1] = {};
    float yCoeff[MaxDegree + 1] = {};
    uint32_t degree = 0;
    float confidence = 0.0f;

    void clear() { *this = VelocityEstimator(); }
};

} // namespace _priv
} // namespace Oryol
