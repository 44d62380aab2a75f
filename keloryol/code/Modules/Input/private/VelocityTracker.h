#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::VelocityTracker
    @brief estimates the speed of dragging pointers with a strategy chosen by name

    Strategy names: "lsq1", "lsq2", "lsq3", "wlsq2-delta", "wlsq2-central",
    "wlsq2-recent", "int1", "int2" (the default) and "legacy".
*/
#include "Input/private/VelocityTrackerStrategy.h"
#include <memory>

namespace Oryol {
class InputEvent;
namespace _priv {

class VelocityTracker {
public:
    /// the strategy the mouse and the touchpad use
    static const char* const DefaultStrategy;

    /// construct with a strategy name (fatal when the name is unknown)
    explicit VelocityTracker(const char* strategy = DefaultStrategy);
    ~VelocityTracker();
    VelocityTracker(const VelocityTracker&) = delete;
    VelocityTracker& operator=(const VelocityTracker&) = delete;

    /// feed a pan event (PanningStarted restarts the history, others are ignored)
    void addMovement(const InputEvent& event);
    /// add the positions of a set of pointers at a time
    void addMovement(int64_t time, const PointerIdSet& ids, const glm::vec2* positions);
    /// velocity of a pointer in pixels per second; false (and zeros) when there is none
    bool getVelocity(int64_t id, float* outVx, float* outVy) const;
    /// the strategy's estimate for a pointer
    bool getEstimator(int64_t id, VelocityEstimator* outEstimator) const;
    /// forget everything
    void clear();
    /// forget some pointers
    void clearPointers(const std::set<int64_t>& ids);
    /// switch to another strategy; an unknown name keeps the current one and returns false
    bool configureStrategy(const char* strategy);

    /// make a strategy by name, null for an unknown name
    static std::unique_ptr<VelocityTrackerStrategy> createStrategy(const char* strategy);

    /// id of the active pointer, -1 when none
    int64_t ActivePointerId() const { return this->activePointerId; }

private:
    int64_t lastEventTime = 0;
    PointerIdSet currentPointerIds;
    int64_t activePointerId = -1;
    std::unique_ptr<VelocityTrackerStrategy> strategy;
};

} // namespace _priv
} // namespace Oryol
