/*
 * Declares a strategy that keeps position, velocity and acceleration per axis in small State
 * records held in a map, rather than in the ring of movements that VelocityHistoryStrategy offers.
 * It derives straight from VelocityTrackerStrategy, so a VelocityTracker drives it through the
 * same virtual calls as the others. The degree is fixed at construction.
 */
#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::IntegratingVelocityTrackerStrategy
    @brief velocity by an exponentially smoothing filter of degree 1 or 2
*/
#include "Input/private/VelocityTrackerStrategy.h"
#include <map>

namespace Oryol {
namespace _priv {

class IntegratingVelocityTrackerStrategy : public VelocityTrackerStrategy {
public:
    explicit IntegratingVelocityTrackerStrategy(uint32_t degree);

    void clear() override;
    void clearPointers(const std::set<int64_t>& ids) override;
    void addMovement(int64_t time, const PointerIdSet& ids, const glm::vec2* positions) override;
    bool getEstimator(int64_t id, VelocityEstimator* outEstimator) const override;

    struct State {
        int64_t updateTime = 0;
        uint32_t degree = 0;
        float xpos = 0.0f, xvel = 0.0f, xaccel = 0.0f;
        float ypos = 0.0f, yvel = 0.0f, yaccel = 0.0f;
    };

private:
    // Both helpers are const and so cannot touch the map; they write only to the State passed in.
    void initState(State& state, int64_t time, float xpos, float ypos) const;
    void updateState(State& state, int64_t time, float xpos, float ypos) const;

    uint32_t degree;
    PointerIdSet pointerIds;
    std::map<int64_t, State> states;
};

} // namespace _priv
} // namespace Oryol
