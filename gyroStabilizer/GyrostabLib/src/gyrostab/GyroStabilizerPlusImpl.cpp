#include "gyrostab/GyroStabilizerPlusImpl.h"

#include "gyrostab/SequenceSmoothing.h"

namespace vel {
namespace Stabilizer {

GyroStabilizerPlusImpl::GyroStabilizerPlusImpl(int axis, int mode) : GyroStabilizerImpl(axis, 6, mode) {}

int GyroStabilizerPlusImpl::FeedSamples(const std::vector<GyroSample>& samples, bool backward, bool aligned) {
    std::vector<GyroSample> work = samples;
    if (aligned) {
        SmoothGravityWindow(work, (centredWindow - 1) / 2);
    } else {
        PreprocessSamples(work);  // aligns each sample once, then smooths
    }
    windowSize = static_cast<int32_t>(work.size());
    GyroStabilizerImpl::FeedSamples(work, backward, true);
    return 0;
}

}  // namespace Stabilizer
}  // namespace vel
