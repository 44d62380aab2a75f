#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::LegacyVelocityTrackerStrategy
    @brief velocity as a duration-weighted moving average over the last 200 ms
*/
#include "Input/private/VelocityTrackerStrategy.h"

namespace Oryol {
namespace _priv {

class LegacyVelocityTrackerStrategy : public VelocityTrackerStrategy {
public:
    static constexpr uint32_t HistorySize = 20;
    static constexpr int64_t HorizonUs = 200000;
    static constexpr int64_t MinDurationNs = 10000000;

    void clear() override;
    void clearPointers(const std::set<int64_t>& ids) override;
    void addMovement(int64_t time, const PointerIdSet& ids, const glm::vec2* positions) override;
    bool getEstimator(int64_t id, VelocityEstimator* outEstimator) const override;

private:
    uint32_t index = 0;
    VelocityMovement movements[HistorySize];
};

} // namespace _priv
} // namespace Oryol
