//------------------------------------------------------------------------------
//  LegacyVelocityTrackerStrategy.cc
//------------------------------------------------------------------------------
#include "Input/private/LegacyVelocityTrackerStrategy.h"

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
bool
LegacyVelocityTrackerStrategy::getEstimator(int64_t id, VelocityEstimator* out) const {
    out->clear();
    const VelocityMovement& newest = this->movements[this->index];
    // A pointer that is absent from the newest movement has no estimate, however much history it
    // has.
    if (!newest.ids.contains(id)) {
        return false;
    }

    // go back while the movements hold the pointer and lie within the horizon
    uint32_t oldestIndex = this->index;
    uint32_t numTouches = 1;
    do {
        // Adding HistorySize - 1 steps back one slot without unsigned underflow: from 0 it gives
        // 19.
        const uint32_t nextOldest = (oldestIndex + HistorySize - 1) % HistorySize;
        const VelocityMovement& m = this->movements[nextOldest];
        if (!m.ids.contains(id) || m.eventTime < newest.eventTime - HorizonUs) {
            break;
        }
        oldestIndex = nextOldest;
    } while (++numTouches < HistorySize);

    const VelocityMovement& oldest = this->movements[oldestIndex];
    const glm::vec2& oldestPos = oldest.position(id);
    float accumVx = 0.0f, accumVy = 0.0f;
    int64_t lastDuration = 0;
    uint32_t samplesUsed = 0;
    uint32_t i = oldestIndex;
    // Each velocity is measured from the oldest position to sample i, not between neighbours.
    while (i != this->index) {
        i = (i + 1) % HistorySize;
        const VelocityMovement& m = this->movements[i];
        const int64_t duration = (int64_t) ((m.eventTime - oldest.eventTime) * 1000);
        // Over very short spans a small position error would turn into a large speed, so samples
        // less than 10 ms after the oldest are skipped.
        if (duration >= MinDurationNs) {
            const glm::vec2& pos = m.position(id);
            const float scale = 1000000000.0f / float(duration);
            const float vx = (pos.x - oldestPos.x) * scale;
            const float vy = (pos.y - oldestPos.y) * scale;
            // Longer spans weigh more: 100 over 10 ms followed by 400 over 20 ms gives (100 * 10 +
            // 400 * 20) / 30 = 300. For the first sample lastDuration is 0, so its velocity is
            // taken as it is.
            accumVx = (accumVx * float(lastDuration) + vx * float(duration)) / float(duration + lastDuration);
            accumVy = (accumVy * float(lastDuration) + vy * float(duration)) / float(duration + lastDuration);
            lastDuration = duration;
            samplesUsed++;
        }
    }

    const glm::vec2& newestPos = newest.position(id);
    out->time = newest.eventTime;
    out->confidence = 1.0f;
    out->xCoeff[0] = newestPos.x;
    out->yCoeff[0] = newestPos.y;
    // Without a long enough span the estimate still succeeds, but with degree 0 it carries the
    // position only.
    if (samplesUsed) {
        out->xCoeff[1] = accumVx;
        out->yCoeff[1] = accumVy;
        out->degree = 1;
    } else {
        out->degree = 0;
    }
    return true;
}

} // namespace _priv
} // namespace Oryol
