#pragma once

#include "gyrostab/GyroStabilizerImpl.h"

namespace vel {
namespace Stabilizer {

// The stabiliser whose batch feed first replaces every accelerometer reading by a
// rotation-compensated mean over its neighbours, so short accelerations are averaged out of the
// gravity direction the filter sees. Always runs filter type 6.
class GyroStabilizerPlusImpl : public GyroStabilizerImpl {
public:
    GyroStabilizerPlusImpl(int axisMode, int filterMode);

    // The caller's samples are not modified. Returns 0.
    int FeedSamples(const std::vector<GyroSample>& samples, bool backward, bool aligned) override;
};

}  // namespace Stabilizer
}  // namespace vel
