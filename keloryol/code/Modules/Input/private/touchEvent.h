#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::touchEvent
    @brief one touch input of a touch back end, handed to the gesture detectors
*/
#include <glm/vec2.hpp>
#include <cstdint>

namespace Oryol {
namespace _priv {

class touchEvent {
public:
    enum touchType : int32_t {
        began = 0,
        moved,
        ended,
        cancelled,
        invalid,
    };
    static constexpr int MaxNumPoints = 8;

    struct point {
        uint64_t identifier = 0;
        glm::vec2 pos{0.0f};
        bool isChanged = false;
    };

    touchType type = invalid;
    int64_t time = 0;
    int32_t numTouches = 0;
    point points[MaxNumPoints];

    /// the point with that identifier, null when none
    const point* findPoint(uint64_t identifier) const {
        const int num = this->numTouches < MaxNumPoints ? this->numTouches : MaxNumPoints;
        for (int i = 0; i < num; i++) {
            if (this->points[i].identifier == identifier) {
                return &this->points[i];
            }
        }
        return nullptr;
    }
    /// same number of touches, and every identifier of other occurs in this one
    bool sameTouches(const touchEvent& other) const {
        if (other.numTouches != this->numTouches) {
            return false;
        }
        const int num = other.numTouches < MaxNumPoints ? other.numTouches : MaxNumPoints;
        for (int i = 0; i < num; i++) {
            if (!this->findPoint(other.points[i].identifier)) {
                return false;
            }
        }
        return true;
    }
};

/// what a gesture detector reports for one touch input
enum class gestureState : int32_t {
    none = 0,
    start = 1,
    move = 2,
    end = 4,
    action = 5,
};

} // namespace _priv
} // namespace Oryol
