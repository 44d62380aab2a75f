/*
 * Hands out stabilisers through one process-wide cache, to which GetStabilizer is the short way
 * in, while the timing query bypasses the cache and reads the asset directly.
 */
#include "stabilizer_factory.h"

#include <algorithm>

#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "llog/llog.h"

namespace velmedia {

// Clamping comes before the cast, since a negative int would become a huge size_t. A capacity of 5
// gives the cache 6, and -3 gives it 1.
StabilizerFactory::StabilizerFactory(int capacity) : cache_(static_cast<size_t>(std::max(capacity, 0)) + 1) {}

StabilizerFactory& StabilizerFactory::Instance() {
    static StabilizerFactory* factory = new StabilizerFactory(5);  // lives until the process ends
    return *factory;
}

void StabilizerFactory::GetStabilizerDelays(const std::shared_ptr<kelrender::VideoAsset>& asset, float& gyroDelay,
                                            float& sweepTime) {
    if (!asset) {
        // The outputs stay as the caller set them, so they need values beforehand.
        LLOG(ERROR) << "Failed to read delay times because empty asset.";
        return;
    }
    const kelrender::VelmoCamera::VideoTiming timing = kelrender::Source::FileTiming(*asset);
    gyroDelay = timing.gyroDelay;
    sweepTime = timing.sweepTime;
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::Resolve(const std::shared_ptr<kelrender::Asset>& asset) {
    return cache_.Resolve(asset.get());
}

std::shared_ptr<kelrender::Stabilizer> GetStabilizer(const std::shared_ptr<kelrender::Asset>& asset) {
    return StabilizerFactory::Instance().Resolve(asset);
}

}  // namespace velmedia
