#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::LegacyVelocityTrackerStrategy
    @brief velocity as a duration-weighted moving average over the last 200 ms
*/
#include "Input/private/VelocityTrackerStrategy.h"

namespace Oryol {
namespace _priv {

class LegacyVelocityTrackerStrategy : public VelocityHistoryStrategy {
public:
    static constexpr int64_t HorizonUs = 200000;
    static constexpr int64_t MinDurationNs = 10000000;

    bool getEstimator(int64_t id, VelocityEstimator* outEstimator) const override;
};

} // namespace _priv
} // namespace Oryol
