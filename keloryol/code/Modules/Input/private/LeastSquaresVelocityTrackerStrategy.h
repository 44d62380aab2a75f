#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::LeastSquaresVelocityTrackerStrategy
    @brief velocity from a weighted least-squares polynomial fit over the last 300 ms
*/
#include "Input/private/VelocityTrackerStrategy.h"

namespace Oryol {
namespace _priv {

class LeastSquaresVelocityTrackerStrategy : public VelocityHistoryStrategy {
public:
    enum Weighting : int32_t {
        WeightingNone = 0,
        WeightingDelta,
        WeightingCentral,
        WeightingRecent,
    };
    static constexpr int64_t HorizonNs = 300000000;

    LeastSquaresVelocityTrackerStrategy(int32_t degree, Weighting weighting = WeightingNone);

    bool getEstimator(int64_t id, VelocityEstimator* outEstimator) const override;

    /// fit n coefficients to m weighted samples; false when the columns are dependent
    static bool solveLeastSquares(const float* t, const float* v, const float* w, int m, int n, float* outB, float* outDet);
    /// weight of history slot k by the strategy's weighting
    float chooseWeight(uint32_t k) const;

private:
    int32_t degree;
    Weighting weighting;
};

} // namespace _priv
} // namespace Oryol
