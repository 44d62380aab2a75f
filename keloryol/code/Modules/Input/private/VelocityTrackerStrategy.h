#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::VelocityTrackerStrategy
    @brief exchangeable velocity estimation of a VelocityTracker
*/
#include "Input/private/PointerIdSet.h"
#include "Input/private/VelocityEstimator.h"
#include <glm/vec2.hpp>
#include <set>

namespace Oryol {
namespace _priv {

class VelocityTrackerStrategy {
public:
    virtual ~VelocityTrackerStrategy() = default;
    /// forget all pointers
    virtual void clear() = 0;
    /// forget the given pointers
    virtual void clearPointers(const std::set<int64_t>& ids) = 0;
    /// add one movement: positions has one entry per slot of ids
    virtual void addMovement(int64_t time, const PointerIdSet& ids, const glm::vec2* positions) = 0;
    /// estimate the motion of one pointer
    virtual bool getEstimator(int64_t id, VelocityEstimator* outEstimator) const = 0;
};

/// one entry of a strategy's movement history
struct VelocityMovement {
    int64_t eventTime = 0;
    PointerIdSet ids;
    glm::vec2 positions[PointerIdSet::MaxPointers]{};

    /// store a movement, positions for the occupied slot count only
    void set(int64_t time, const PointerIdSet& newIds, const glm::vec2* newPositions) {
        this->eventTime = time;
        this->ids = newIds;
        const int n = newIds.count();
        for (int k = 0; k < n; k++) {
            this->positions[k] = newPositions[k];
        }
    }
    /// position of an id that the movement holds
    const glm::vec2& position(int64_t id) const { return this->positions[this->ids.indexOf(id)]; }
};

/// a strategy over a ring of the last HistorySize movements (least squares, legacy)
class VelocityHistoryStrategy : public VelocityTrackerStrategy {
public:
    static constexpr uint32_t HistorySize = 20;

    /// restart the ring at slot 0 with an empty set
    void clear() override {
        this->index = 0;
        this->movements[0].ids.clearAll();
    }
    /// forget the pointers in the newest movement only
    void clearPointers(const std::set<int64_t>& ids) override { this->movements[this->index].ids.removeAll(ids); }
    /// the movement goes into the next slot of the ring
    void addMovement(int64_t time, const PointerIdSet& ids, const glm::vec2* positions) override {
        this->index = (this->index + 1) % HistorySize;
        this->movements[this->index].set(time, ids, positions);
    }

protected:
    uint32_t index = 0;
    VelocityMovement movements[HistorySize];
};

} // namespace _priv
} // namespace Oryol
