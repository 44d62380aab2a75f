#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::LeastSquaresVelocityTrackerStrategy
    @brief velocity from a weighted least-squares polynomial fit over the last 300 ms
*/
#include "Input/private/VelocityTrackerStrategy.h"

namespace Oryol {
namespace _priv {

class LeastSquaresVelocityTrackerStrategy : public VelocityTrackerStrategy {
public:
    enum Weighting : int32_t {
        WeightingNone = 0,
        WeightingDelta,
        WeightingCentral,
        WeightingRecent,
    };
    static constexpr uint32_t HistorySize = 20;
    static constexpr int64_t HorizonNs = 300000000;

    LeastSquaresVelocityTrackerStrategy(int32_t degree, Weighting weighting = WeightingNone);

    void clear() override;
    void clearPointers(const std::set<int64_t>& ids) override;
    void addMovement(int64_t time, const PointerIdSet& ids, const glm::vec2* positions) override;
    bool getEstimator(int64_t id, VelocityEstimator* outEstimator) const override;

    /// fit n coefficients to m weighted samples; false when the columns are dependent
    static bool solveLeastSquares(const float* t, const float* v, const float* w, int m, int n,
                                  float* outB, float* outDet);
    /// weight of history slot k by the strategy's weighting
    float chooseWeight(uint32_t k) const;

private:

    int32_t degree;
    Weighting weighting;
    uint32_t index = 0;
    VelocityMovement movements[HistorySize];
};

} // namespace _priv
} // namespace Oryol
